// The main window: a background picture, four picture buttons and the title label.
#pragma once

#include "player/main.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/form_description.h"

class TfrmMain : public ui::Form, public TfrmMainEvents {
public:
    ui::PictureControl* imgBack = nullptr;
    ui::PictureControl* imgPlay = nullptr;
    ui::PictureControl* imgStop = nullptr;
    ui::PictureControl* imgFwd = nullptr;
    ui::PictureControl* imgBwd = nullptr;
    ui::Label* lblTitle = nullptr;

    // The window's stored description: its settings and its six controls in creation order.
    static const ui::FormDescription<TfrmMain>& Description();

protected:
    TTitleCaption& TitleCaption() override { return titleCaption_; }

private:
    class TitleLabel final : public TTitleCaption {
    public:
        explicit TitleLabel(TfrmMain& form) : form_(form) {}
        void SetCaption(const std::string& text) override;

    private:
        TfrmMain& form_;
    };
    TitleLabel titleCaption_{*this};
};

extern TfrmMain* frmMain;
