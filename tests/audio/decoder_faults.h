// Decoder calls that fail when a test says so. The playback core's calls into the decoder
// library are redirected here when a test program is linked (ld --wrap, see CMakeLists.txt): the
// code under test is the code that ships, and only the link differs.
#pragma once

namespace decoder_faults {

// The decoder calls a test can make fail. Load is the end of making a decoder, on whichever
// thread makes it; Read and Seek run on whichever thread uses it, the rendering thread included.
enum class Call { Load, Read, Seek };
using Fault = void (*)(Call call);

// `fault` runs just before each such call (null: none), and an exception it throws stands for
// one thrown by the decoder. Any thread; read by every thread that uses a decoder.
void Set(Fault fault);

}  // namespace decoder_faults
