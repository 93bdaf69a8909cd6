// The root of everything that can raise an event: forms and their controls. Event handlers
// receive the sender as a TObject and may ignore it.
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};
