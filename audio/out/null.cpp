// The null output: a sound card that plays nothing, taking the mix at its rate. Only when named.
#include "audio/out/paced.h"

namespace audio::out {

namespace {

class NullBackend final : public Backend {
public:
    std::unique_ptr<Output> Open(const OpenRequest& request, Failure& failure) override {
        auto output = std::make_unique<PacedOutput>(request.mixer, request.notify,
                                                    [](const float*, int) { return true; });
        if (!output->Start()) {
            failure = Failure::NoAnswer;
            return nullptr;
        }
        failure = Failure::None;
        return output;
    }
};

}  // namespace

std::unique_ptr<Backend> MakeNull(const std::string& /*argument*/) {
    return std::make_unique<NullBackend>();
}

}  // namespace audio::out
