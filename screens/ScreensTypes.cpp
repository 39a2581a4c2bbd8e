/*
 * Registers the screens' component types with the registry it is given, one line for each class.
 * The list goes by class and not by header: RenderScaleLabel shares its header with ValueLabel but
 * needs its own line. SettingsHost, the base of StartScreen and PauseMenu, is not registered here.
 */
#include "screens/ScreensTypes.h"

#include "screens/CoachMarks.h"
#include "screens/DebugMessage.h"
#include "screens/GameOverCard.h"
#include "screens/MenuFocus.h"
#include "screens/PageTabs.h"
#include "screens/PauseMenu.h"
#include "screens/PrepareScreen.h"
#include "screens/ShowWith.h"
#include "screens/StartScreen.h"
#include "screens/SystemSetting.h"
#include "screens/UiTween.h"
#include "screens/ValueLabel.h"
#include "screens/WaitScreen.h"

namespace zorvi {

void RegisterScreensTypes(TypeRegistry& types) {
    types.Register<StartScreen>();
    types.Register<PauseMenu>();
    types.Register<WaitScreen>();
    types.Register<PrepareScreen>();
    types.Register<DebugMessage>();
    types.Register<SystemSetting>();
    types.Register<UiTween>();
    types.Register<ValueLabel>();
    types.Register<RenderScaleLabel>();
    types.Register<MenuFocus>();
    types.Register<ShowWith>();
    types.Register<PageTabs>();
    types.Register<GameOverCard>();
    types.Register<CoachMarks>();
    types.Register<CoachMarksButton>();
}

}  // namespace zorvi
