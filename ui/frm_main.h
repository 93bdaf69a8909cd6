// The main window: a background picture, four picture buttons and the title label. Its handlers
// run the player's commands (player/transport.h); its label shows the selected song's title, as
// one of the player's observers.
#pragma once

#include "player/transport.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/form_description.h"

class TfrmMain : public ui::Form {
public:
    TfrmMain();
    ~TfrmMain() override;

    ui::PictureControl* imgBack = nullptr;
    ui::PictureControl* imgPlay = nullptr;
    ui::PictureControl* imgStop = nullptr;
    ui::PictureControl* imgFwd = nullptr;
    ui::PictureControl* imgBwd = nullptr;
    ui::Label* lblTitle = nullptr;

    // The window's stored description: its settings and its six controls in creation order.
    static const ui::FormDescription<TfrmMain>& Description();

    // The six event handlers: the player's start-up, its four commands and its shutdown.
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void imgFwdClick(TObject* Sender);
    void imgPlayClick(TObject* Sender);
    void imgStopClick(TObject* Sender);
    void imgBwdClick(TObject* Sender);

private:
    class TitleLabel final : public Main::TPlayerObserver {
    public:
        explicit TitleLabel(TfrmMain& form) : form_(form) {}
        void PlayerChanged(Main::TPlayerChange change) override;

    private:
        TfrmMain& form_;
    };
    TitleLabel titleLabel_{*this};
};

extern TfrmMain* frmMain;
