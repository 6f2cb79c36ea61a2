// The program's start-up, its window procedure and the About box's procedure.
#include "app/shell.h"

#include <cstdio>

#include "app/language.h"
#include "app/load_assets.h"
#include "app/options.h"
#include "display/display.h"
#include "display/frame.h"
#include "game/flow.h"
#include "game/game_state.h"
#include "net/online.h"
#include "opponent/opponent.h"
#include "scenery/scenery.h"
#include "resource.h"

HINSTANCE appInstance;
char windowTitle[100];
char windowClassName[100];
bool aboutBoxOpen = false;

namespace {
HWND mainWindow = NULL;
bool onlineStarted = false;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int cmdShow) {
  // The usage, the version or a refused option is answered before anything
  // of the game starts: no window, no display.
  const Options options = ReadOptions(commandLine);
  if (options.action != PlayGame) return AnswerCommandLine(options);

  ResetGameState();
  ResetScenery();

  // A player is the computer only when the command line asks for it; its
  // castles and shots vary from run to run.
  opponentPlays = false;
  if (options.computer)
    StartOpponent(options.computerSkill, options.computerSide, static_cast<uint32_t>(ClockSeconds()));

  // The player's language, unless the command line names another.
  if (options.language != PlayersLanguage) ForceLanguage(options.language);

  // A match on two machines, when asked for.
  const bool playOnline = options.host || options.join;
  OnlineOptions online;
  online.host = options.host;
  online.join = options.join;
  std::snprintf(online.code, sizeof online.code, "%s", options.roomCode);
  std::snprintf(online.server, sizeof online.server, "%s", options.server.c_str());

  if (!InitGame(instance, cmdShow)) {
    char text[100], caption[100];
    LoadStringA(instance, IDS_INIT_FAILED, text, sizeof text);
    LoadStringA(instance, IDS_INIT_FAILED_CAPTION, caption, sizeof caption);
    MessageBoxA(NULL, text, caption, MB_ICONERROR);
    return 1;
  }
  if (playOnline) {
    if (!StartOnline(instance, mainWindow, online)) {
      DestroyWindow(mainWindow);
      return 1;
    }
    onlineStarted = true;
  }

  HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_ACCELERATORS));
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0)) {
    if (!TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

// Needs windowClassName loaded beforehand. The result is not looked at here: a failed registration
// shows up as a NULL window in StartGame.
void RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_CASTLE));
  // Without a class cursor the system does not put its own shape back when the mouse moves, so a
  // shape given to SetCursor lasts.
  wc.hCursor = NULL;
  wc.hbrBackground = NULL;
  wc.lpszMenuName = NULL;
  wc.lpszClassName = windowClassName;
  wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_CASTLE));
  RegisterClassExA(&wc);
}

HWND StartGame(HINSTANCE instance, int cmdShow) {
  appInstance = instance;
  // Where the system names no language, the game speaks its own.
  if (PRIMARYLANGID(GetThreadUILanguage()) == LANG_NEUTRAL) ForceLanguage(kGameLanguage);
  LoadStringA(instance, IDS_TITLE, windowTitle, 100);
  LoadStringA(instance, IDS_CLASS, windowClassName, 100);
  LoadGameTexts(instance);
  if (opponentPlays) LoadComputerTexts(instance, opponentSkill, opponentSide == LeftSide ? 1 : 2);
  RegisterMainClass(instance);
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, windowClassName, windowTitle, WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL,
                              NULL, instance, NULL);
  if (hwnd == NULL) return NULL;
  ShowWindow(hwnd, cmdShow);
  UpdateWindow(hwnd);
  LoadAssets(instance, hwnd);
  if (!InitDisplay(hwnd)) return NULL;
  return hwnd;
}

bool InitGame(HINSTANCE instance, int cmdShow) {
  HWND hwnd = StartGame(instance, cmdShow);
  mainWindow = hwnd;
  return hwnd != NULL && SetTimer(hwnd, 1, 50, NULL) != 0;
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      // The confinement of the shooting turns is the whole system's: give
      // the pointer back before the game goes.
      ClipCursor(NULL);
      if (onlineStarted) StopOnline();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
    case WM_ACTIVATEAPP:
    case WM_MOUSEMOVE:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      // Only a fresh press ends the game (bit 30: the key was already
      // down): an Escape held since it closed the About box repeats into
      // this window once the box is gone.
      if (wParam == VK_ESCAPE && (lParam & (1L << 30)) == 0) DestroyWindow(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      // The same for Alt+F4, which the default handling would take as a
      // close at every repeat.
      if ((lParam & (1L << 30)) != 0) return 0;
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_ABOUT:
          // The box's own loop goes on dispatching the ticks: the computer
          // player waits until the box is closed.
          aboutBoxOpen = true;
          DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_ABOUT), hwnd, AboutDialogProc, 0);
          aboutBoxOpen = false;
          return 0;
        case IDM_EXIT:
          DestroyWindow(hwnd);
          return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_TIMER:
      if (onlinePlays) {
        OnlineTick(hwnd);
        return 0;
      }
      TickFrame(hwnd);
      if (!aboutBoxOpen) OpponentTick(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      if (onlinePlays) OnlineClick(hwnd, lParam);
      else if (OpponentAdmitsClick()) OnLeftClick(hwnd, lParam);
      return 0;
    case WM_RELAY_SOCKET:
      OnRelaySocket(hwnd, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // TRUE lets the system give the keyboard focus to the dialog's first control.
      return TRUE;
    case WM_COMMAND:
      // IDCANCEL also arrives when the player presses Esc, so the box closes without a button of
      // that id.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}
