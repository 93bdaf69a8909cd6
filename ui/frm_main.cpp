/*
 * Describes the main window as constant tables and connects it to the player. Clicks go straight
 * to the player's commands, and nothing here updates the window in return; the title changes only
 * when the player notifies the observer registered by the constructor.
 */
#include "ui/frm_main.h"

#include "ui/art/art.h"
#include "zoq_product.h"

TfrmMain* frmMain = nullptr;

namespace {

using ui::ControlKind;
using ui::Invoke;

// The buttons stand 30 pixels apart and are 25 wide, leaving gaps of 5. The label starts with
// width 0 because it sizes itself to its caption.
constexpr ui::ControlDescription<TfrmMain> kControls[] = {
    {.name = "imgBack", .kind = ControlKind::Picture, .bounds = {0, 0, 275, 116},
     .picture = &TfrmMain::imgBack, .pictureFormat = "jpg", .pictureData = art::Background},
    {.name = "imgPlay", .kind = ControlKind::Picture, .bounds = {218, 88, 25, 25},
     .picture = &TfrmMain::imgPlay, .pictureFormat = "jpg", .pictureData = art::PlayButton,
     .onClick = Invoke<TfrmMain, &TfrmMain::imgPlayClick>},
    {.name = "imgStop", .kind = ControlKind::Picture, .bounds = {188, 88, 25, 25},
     .picture = &TfrmMain::imgStop, .pictureFormat = "jpg", .pictureData = art::StopButton,
     .onClick = Invoke<TfrmMain, &TfrmMain::imgStopClick>},
    {.name = "imgFwd", .kind = ControlKind::Picture, .bounds = {248, 88, 25, 25},
     .picture = &TfrmMain::imgFwd, .pictureFormat = "jpg", .pictureData = art::ForwardButton,
     .onClick = Invoke<TfrmMain, &TfrmMain::imgFwdClick>},
    {.name = "imgBwd", .kind = ControlKind::Picture, .bounds = {158, 88, 25, 25},
     .picture = &TfrmMain::imgBwd, .pictureFormat = "jpg", .pictureData = art::BackButton,
     .onClick = Invoke<TfrmMain, &TfrmMain::imgBwdClick>},
    {.name = "lblTitle", .kind = ControlKind::Label, .bounds = {9, 96, 0, 13}, .label = &TfrmMain::lblTitle},
};

// The client area exceeds the 275 x 116 background by 5 columns and 1 row, which keep the form's
// white.
const ui::FormDescription<TfrmMain> kDescription{
    .caption = product::kName,
    .clientWidth = 280,
    .clientHeight = 117,
    .position = {763, 448},
    .color = ui::kWhite,
    .font = {.family = "MS Sans Serif", .pixelHeight = 11, .designPixelsPerInch = 96, .designTextHeight = 13,
             .color = ui::kBlack},
    .sizeable = false,
    .minimizeBox = true,
    .maximizeBox = false,
    .iconPngs = art::IconPngs,
    .onCreate = Invoke<TfrmMain, &TfrmMain::FormCreate>,
    .onDestroy = Invoke<TfrmMain, &TfrmMain::FormDestroy>,
    .controls = kControls,
};

}  // namespace

const ui::FormDescription<TfrmMain>& TfrmMain::Description() { return kDescription; }

// Runs before the controls are built, so a notification can arrive while lblTitle is still null.
TfrmMain::TfrmMain() { Main::AddObserver(titleLabel_); }

// The player must drop the observer before the member titleLabel_ is destroyed.
TfrmMain::~TfrmMain() { Main::RemoveObserver(titleLabel_); }

// Runs before the system window exists; an exception from here is shown and creation goes on.
void TfrmMain::FormCreate(TObject* /*Sender*/) { Main::StartUp(); }

// Runs before the destructor, so the observer is still registered during shutdown.
void TfrmMain::FormDestroy(TObject* /*Sender*/) { Main::ShutDown(); }

void TfrmMain::imgFwdClick(TObject* /*Sender*/) { Main::Forward(); }

void TfrmMain::imgPlayClick(TObject* /*Sender*/) { Main::Play(); }

void TfrmMain::imgStopClick(TObject* /*Sender*/) { Main::Stop(); }

void TfrmMain::imgBwdClick(TObject* /*Sender*/) { Main::Back(); }

void TfrmMain::TitleLabel::PlayerChanged(Main::TPlayerChange change) {
    if (change.selection && form_.lblTitle != nullptr) {
        form_.lblTitle->SetCaption(Main::SelectedTitle());
    }
}
