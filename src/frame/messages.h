// The numbered messages: fatal errors (which stop the engine), warnings,
// questions and notices, the system-error box and the scenario position line.
#pragma once
#include <string>

#include "base/types.h"
#include "platform/win_defs.h"

namespace velmora {

constexpr s32 kFatalErrorKinds = 18;
constexpr s32 kWarningKinds = 9;
constexpr s32 kConfirmKinds = 12;
constexpr s32 kNoticeKinds = 8;

// Fatal kinds the frame raises by number.
constexpr s32 kFatalDib = 0;
constexpr s32 kFatalMemory = 1;
constexpr s32 kFatalFileOpen = 2;
constexpr s32 kFatalWindow = 5;
constexpr s32 kFatalTimer = 6;
constexpr s32 kFatalScenarioReturn = 8;
constexpr s32 kFatalScenarioCode = 9;
constexpr s32 kFatalFileRead = 13;
constexpr s32 kFatalPicture = 14;
constexpr s32 kFatalFolder = 15;
constexpr s32 kFatalSound = 17;

// Warning kinds.
constexpr s32 kWarningInsertDisc = 0;
constexpr s32 kWarningCannotStart = 1;
constexpr s32 kWarningColourDepth = 2;
constexpr s32 kWarningSaveRead = 3;
constexpr s32 kWarningSaveWrite = 4;
constexpr s32 kWarningSaveCreate = 5;
constexpr s32 kWarningCgFlag = 7;

// Shows the fatal error and stops the engine (EngineState 3). Only the first
// of a stop is shown; later ones return 3 at once.
s32 FatalError(platform::Hwnd owner, s32 kind, const char* detail);
// Shows the warning; the save-file kinds 3 to 5 add the system-error box.
s32 ShowWarning(platform::Hwnd owner, s32 kind, const char* detail);
// 1 for OK, another value for Cancel or failure.
s32 ConfirmAction(platform::Hwnd owner, s32 kind);
s32 ShowNotice(platform::Hwnd owner, s32 kind);
// The system's text for `code` (an errno value) with the code and detail.
s32 ShowSystemError(platform::Hwnd owner, s32 code, const char* detail);

// "シナリオNo.%d 位置 %d[%s] CG %d" for the current position (CP932).
const char* FormatScenarioPosition();
// 1 when the installed version ("ver" of the machine key, "1.00" when
// missing) is at most 1.0.
s32 IsInstalledVersionAtMostOne();

// The texts as shown (CP932), for callers that build their own boxes; an
// empty text for a kind outside the table.
const char* FatalErrorFormat(s32 kind);
const char* WarningFormat(s32 kind);
// The caption of the warning boxes: the product title and "　警告" (CP932).
std::string WarningBoxCaption();

void ResetMessagesState();

}  // namespace velmora
