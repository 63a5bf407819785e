// Something that wants the back key (the Android back button, delivered as Escape).
#pragma once

class IBackButtonListener {
public:
    virtual ~IBackButtonListener() = default;
    // True: the key was used here and no older listener is asked.
    virtual bool HandleBackButtonPress() = 0;
};
