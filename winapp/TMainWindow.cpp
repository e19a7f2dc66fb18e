/*
 * Builds the native window, turns its messages into calls on FForm and draws the form's new state
 * back onto the controls. User input reaches Handle through WindowProc or PageProc and goes on to
 * Command or Notify; Sync then compares the form with what was last shown. An operation's events
 * take another path: the runner's wake-up posts EventsWaiting, and TakeEvents passes them to the
 * form on the thread that runs the message loop. Construction has a fixed order: window, runner,
 * form, controls, because the controls take their first texts from the form.
 */
#include "winapp/TMainWindow.h"

#include "core/WindowTexts.h"
#include "platform/windows/WidePath.h"
#include "winapp/WinSystem.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

constexpr wchar_t WindowClass[] = L"VeriloomWindow";
constexpr wchar_t PageClass[] = L"VeriloomPage";
// Windows leaves the range from WM_APP to applications, so these two cannot collide with system
// messages or with those of the common controls.
constexpr UINT EventsWaiting = WM_APP + 1;
constexpr UINT Idle = WM_APP + 2;
// Pixels at 96 DPI. At 144 DPI, Scaled makes 786 of the 524, and 557 of the 371 (556.5, rounded
// up).
constexpr int ClientWidth = 524;
constexpr int ClientHeight = 371;

// Numbered from 100 to stay clear of IDOK (1) and IDCANCEL (2), which IsDialogMessageW sends as
// commands for Enter and Esc; Command ignores those.
enum TControlId : int {
    IdPageControl1 = 100,
    IdButtonScanFolder,
    IdButtonGo,
    IdMemoMake,
    IdButtonFindCheckFile,
    IdMemoCheck,
    IdUrl1,
    IdUrl2,
    IdMemoAbout,
    IdButtonAbort,
};

// Kept as plain text because Layout measures what the reader sees, while the link controls are
// created with markup around it.
const std::wstring Url1Text = WideText(EmailLink.Text);
const std::wstring Url2Text = WideText(WebsiteLink.Text);

constexpr char MakePageText[] = "Make checkfile";
constexpr char CheckPageText[] = "Check files";
constexpr char AboutPageText[] = "About";

// An edit control breaks lines only at "\r\n".
std::wstring EditControlText(std::string_view Text)
{
    // "a\nb" becomes "a\r\nb". The input must use bare "\n", since an existing "\r\n" would come
    // out as "\r\r\n".
    std::string Lines;
    for (const char Character : Text) {
        if (Character == '\n')
            Lines += '\r';
        Lines += Character;
    }
    return WideText(Lines);
}

// The DPI of the monitor Window is on; GetDpiForWindow where Windows has it (10, 1607 on).
UINT WindowDpi(HWND Window)
{
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up by name at run time, because a direct call would keep the program from starting
    // where user32.dll lacks the function. The static holds the result, so the search is made
    // once.
    static const TGetDpiForWindow GetDpi = [] {
        TGetDpiForWindow Function = nullptr;
        const FARPROC Found = GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
        static_assert(sizeof Function == sizeof Found);
        // Copying the bytes converts between two unrelated function pointer types without a cast
        // that compilers warn about; the assertion above guards the size.
        std::memcpy(&Function, &Found, sizeof Function);
        return Function;
    }();
    if (GetDpi)
        return GetDpi(Window);
    // Without GetDpiForWindow, the device context's vertical DPI serves instead, and 96, which
    // means no scaling, if even that is not positive.
    const HDC Screen = GetDC(Window);
    const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
    ReleaseDC(Window, Screen);
    return Dpi > 0 ? static_cast<UINT>(Dpi) : 96;
}

// Controls start with no size, as Layout places them later. For a child window the menu parameter
// carries the control's id, which comes back in WM_COMMAND.
HWND Child(HWND Parent, const wchar_t* Class, const wchar_t* Text, DWORD Style, int Id, DWORD ExStyle = 0)
{
    return CreateWindowExW(ExStyle, Class, Text, WS_CHILD | WS_VISIBLE | Style, 0, 0, 0, 0, Parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr), nullptr);
}

// SS_NOPREFIX shows an ampersand as it is instead of underlining the letter after it. The id is -1
// because no message handler needs to tell labels apart.
HWND Label(HWND Parent, const std::string& Text, DWORD Style = 0)
{
    return Child(Parent, WC_STATICW, WideText(Text).c_str(), SS_LEFT | SS_NOPREFIX | Style, -1);
}

HWND Button(HWND Parent, const wchar_t* Text, int Id)
{
    return Child(Parent, WC_BUTTONW, Text, WS_TABSTOP | BS_PUSHBUTTON, Id);
}

HWND ReportView(HWND Parent, int Id)
{
    // With LVS_OWNERDATA the view stores a row count but no texts; it asks for each row it draws
    // through LVN_GETDISPINFOW, which Notify answers from the line store.
    const HWND View = Child(Parent, WC_LISTVIEWW, L"",
                            WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER
                                | LVS_SHOWSELALWAYS,
                            Id, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(View, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW Column{};
    Column.mask = LVCF_WIDTH;
    // A provisional width: SyncMemo sets the real one from the longest line.
    Column.cx = 100;
    ListView_InsertColumn(View, 0, &Column);
    return View;
}

// The link control parses the anchor itself and hands Url back in the NMLINK of a click, which is
// where Notify reads it.
HWND UrlLabel(HWND Parent, const std::wstring& Text, const std::wstring& Url, int Id)
{
    const std::wstring Markup = L"<a href=\"" + Url + L"\">" + Text + L"</a>";
    return Child(Parent, WC_LINK, Markup.c_str(), 0, Id);
}

std::wstring TextOf(HWND Control)
{
    // One character more than the length, because GetWindowTextW also writes a terminating null;
    // the resize then cuts the string to the characters really copied.
    std::wstring Text(static_cast<std::size_t>(GetWindowTextLengthW(Control)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(GetWindowTextW(Control, Text.data(), static_cast<int>(Text.size()))));
    return Text;
}

void SetText(HWND Control, const std::string& Text)
{
    SetWindowTextW(Control, WideText(Text).c_str());
}

} // namespace

// If the window cannot be created, the constructor returns early with FForm and FRunner still
// null, and Run then gives exit code 1 without touching them.
TMainWindow::TMainWindow(const std::vector<std::string>& Arguments, std::wstring ReportFile)
    : FReportFile(std::move(ReportFile)), FArguments(Arguments)
{
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    const INITCOMMONCONTROLSEX Classes{sizeof(INITCOMMONCONTROLSEX),
                                       ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&Classes);

    FIcon = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON), 0));
    FSmallIcon = static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));

    // One structure registers both classes. The pages differ in procedure and name and carry no
    // icons.
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = WindowClass;
    Class.hIcon = FIcon;
    Class.hIconSm = FSmallIcon;
    RegisterClassExW(&Class);
    Class.lpfnWndProc = PageProc;
    Class.lpszClassName = PageClass;
    Class.hIcon = Class.hIconSm = nullptr;
    RegisterClassExW(&Class);

    // There is no sizing border and no maximize box, so the user cannot change the size, and
    // Layout need only run at creation and on a change of DPI.
    constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The last argument reaches WindowProc with WM_NCCREATE, which sets FWindow before this call
    // returns; that is why the result is not stored here. Messages sent during the call meet a
    // null FForm.
    CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, L"Veriloom", Style, CW_USEDEFAULT, CW_USEDEFAULT, ClientWidth,
                    ClientHeight, nullptr, nullptr, Instance, this);
    if (!FWindow)
        return;

    FDialogs = std::make_unique<TWin32Dialogs>(FWindow);
    // Both callbacks go through members at the time they are called, so the runner can be made
    // before FForm exists. The form needs the runner in its constructor, and no callback comes
    // before an operation starts.
    FRunner = std::make_unique<TThreadRunner>([this] { return FForm->AbortRequested(); },
                                              [this] { PostMessageW(FWindow, EventsWaiting, 0, 0); });
    FForm = std::make_unique<TForm1>(*FDialogs, *FRunner, ProgramFolder(), VersionText());
    // Opening the arguments before the controls exist lets CreateControls and the first Sync pick
    // up the resulting state.
    FForm->OpenArguments(FArguments);
    CreateControls();

    // The designed client size at the monitor's scale, centred on its work area.
    RECT Frame{0, 0, Scaled(ClientWidth), Scaled(ClientHeight)};
    // Grows the client rectangle by caption and borders. Left and top become negative, so the
    // outer size has to be taken as a difference.
    AdjustWindowRectEx(&Frame, Style, FALSE, WS_EX_CONTROLPARENT);
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof Monitor;
    GetMonitorInfoW(MonitorFromWindow(FWindow, MONITOR_DEFAULTTOPRIMARY), &Monitor);
    const RECT& Work = Monitor.rcWork;
    const int Width = Frame.right - Frame.left;
    const int Height = Frame.bottom - Frame.top;
    // Half of the spare room goes on each side: an outer width of 530 in a work area 1920 wide
    // starts 695 from its left edge.
    SetWindowPos(FWindow, nullptr, Work.left + (Work.right - Work.left - Width) / 2,
                 Work.top + (Work.bottom - Work.top - Height) / 2, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);

    // Comes before ShowWindow, because the pages are created hidden and FShownPage is -1: this
    // first Sync is what makes one of them visible.
    Sync();
    DragAcceptFiles(FWindow, TRUE);
    ShowWindow(FWindow, SW_SHOWNORMAL);
    UpdateWindow(FWindow);
    // Handled once the queue has worked through what start-up put in it: the first idle moment.
    PostMessageW(FWindow, Idle, 0, 0);
}

// Resetting the runner joins its thread, which may still ask FForm whether to abort, so FForm has
// to be alive until then. Left to member order alone, that would rest on the order of declaration
// in the header.
TMainWindow::~TMainWindow()
{
    // The operation ends before the state it reports to.
    FRunner.reset();
    for (HFONT Font : {FFont, FMemoFont})
        if (Font)
            DeleteObject(Font);
    if (FLogo)
        DeleteObject(FLogo);
}

int TMainWindow::Scaled(int Pixels) const
{
    // MulDiv rounds to the nearest pixel: 13 at 120 DPI is 16.25 and gives 16.
    return MulDiv(Pixels, static_cast<int>(FDpi), 96);
}

// Needs FDpi to be set first. The controls learn of the new handles only from the WM_SETFONT
// messages in Layout, so each call here has to be followed by one.
void TMainWindow::MakeFonts()
{
    for (HFONT Font : {FFont, FMemoFont})
        if (Font)
            DeleteObject(Font);
    const auto Make = [this](const wchar_t* Face) {
        // A negative height asks for the height of the characters without internal leading: -11 at
        // 96 DPI, -17 at 144.
        return CreateFontW(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Face);
    };
    FFont = Make(L"Microsoft Sans Serif");
    FMemoFont = Make(L"Courier New");
}

void TMainWindow::CreateControls()
{
    // Read before anything is measured, because the fonts and the whole of Layout depend on it
    // through Scaled.
    FDpi = WindowDpi(FWindow);
    MakeFonts();

    FPageControl =
        Child(FWindow, WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS, IdPageControl1, WS_EX_CONTROLPARENT);
    // The order is significant: Notify casts the tab index to TPage, and Sync uses the page's
    // number as an index into FPages.
    for (const char* Caption : {MakePageText, CheckPageText, AboutPageText}) {
        const std::wstring Text = WideText(Caption);
        TCITEMW Item{};
        Item.mask = TCIF_TEXT;
        // The structure's pointer is not const because it also serves for reading texts back.
        // Inserting copies the text, so Text may end with the loop body.
        Item.pszText = const_cast<wchar_t*>(Text.c_str());
        TabCtrl_InsertItem(FPageControl, TabCtrl_GetItemCount(FPageControl), &Item);
    }
    // The pages are children of the tab control, and the controls on them send their messages to
    // the page. The pointer stored here lets PageProc pass these on; messages during creation find
    // it null and get the default handling.
    for (HWND& Page : FPages) {
        Page = CreateWindowExW(WS_EX_CONTROLPARENT, PageClass, L"", WS_CHILD, 0, 0, 0, 0, FPageControl, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(Page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    const HWND Make = FPages[0];
    FLabel1 = Label(Make, "Select folder to be recursively scanned by clicking the button below:");
    FButtonScanFolder = Button(Make, L"Click to select folder to scan", IdButtonScanFolder);
    FButtonGo = Button(Make, L"Go!", IdButtonGo);
    FMemoMake = ReportView(Make, IdMemoMake);

    const HWND Check = FPages[1];
    FButtonFindCheckFile = Button(Check, L"Open Checkfile...", IdButtonFindCheckFile);
    FMemoCheck = ReportView(Check, IdMemoCheck);

    const HWND About = FPages[2];
    FLabel2 = Label(About, FForm->Label2Text());
    FLabel3 = Label(About, AboutCopyright);
    FLabel4 = Label(About, AboutTerms);
    FLabel5 = Label(About, AboutWarranty);
    FUrl1 = UrlLabel(About, Url1Text, WideText(EmailLink.Url), IdUrl1);
    FUrl2 = UrlLabel(About, Url2Text, WideText(WebsiteLink.Url), IdUrl2);
    FMemoAbout = Child(About, WC_EDITW, EditControlText(AboutText).c_str(),
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, IdMemoAbout, WS_EX_CLIENTEDGE);

    FLabelStatus = Label(FWindow, FForm->StatusText());
    FButtonAbort = Button(FWindow, L"Abort", IdButtonAbort);
    FImage1 = Child(FWindow, WC_STATICW, L"", SS_BITMAP, -1);
    Layout();
}

// Gives every control its font and its place for the current DPI. It can be run again at will,
// because it starts from the designed sizes each time and not from the present ones.
void TMainWindow::Layout()
{
    for (HWND Control : {FLabel1, FButtonScanFolder, FButtonGo, FButtonFindCheckFile, FLabel2, FLabel3, FLabel4,
                         FLabel5, FUrl1, FUrl2, FLabelStatus, FButtonAbort, FPageControl})
        SendMessageW(Control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
    for (HWND Control : {FMemoMake, FMemoCheck, FMemoAbout})
        SendMessageW(Control, WM_SETFONT, reinterpret_cast<WPARAM>(FMemoFont), TRUE);

    const auto Place = [this](HWND Control, int Left, int Top, int Width, int Height) {
        SetWindowPos(Control, nullptr, Scaled(Left), Scaled(Top), Scaled(Width), Scaled(Height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Placed first, since the pages' rectangle is worked out from the tab control's client area.
    Place(FPageControl, 8, 8, 505, 305);
    RECT Sheet;
    GetClientRect(FPageControl, &Sheet);
    // With FALSE, the rectangle of the whole control becomes the area left for a page below the
    // tabs.
    TabCtrl_AdjustRect(FPageControl, FALSE, &Sheet);
    for (HWND Page : FPages)
        SetWindowPos(Page, nullptr, Sheet.left, Sheet.top, Sheet.right - Sheet.left, Sheet.bottom - Sheet.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);

    Place(FLabel1, 8, 8, 321, 13);
    Place(FButtonScanFolder, 8, 24, 481, 25);
    Place(FButtonGo, 8, 56, 75, 25);
    Place(FMemoMake, 8, 88, 481, 185);
    Place(FButtonFindCheckFile, 8, 8, 97, 25);
    Place(FMemoCheck, 8, 40, 481, 233);
    Place(FLabel2, 8, 8, 110, 13);
    Place(FLabel3, 8, 24, 115, 13);
    Place(FLabel4, 128, 24, 306, 13);
    Place(FLabel5, 8, 40, 355, 13);
    Place(FUrl1, 8, 56, 171, 13);
    Place(FUrl2, 200, 56, 286, 13);
    Place(FMemoAbout, 8, 80, 481, 193);
    Place(FLabelStatus, 8, 320, 321, 41);
    Place(FButtonAbort, 344, 320, 59, 42);
    Place(FImage1, 408, 320, 105, 44);
    // The logo at the monitor's scale; the control takes its size.
    const HBITMAP Logo = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(2), IMAGE_BITMAP, Scaled(105), Scaled(44), 0));
    // The control gets the new bitmap before the old one is deleted, so it is not left with a
    // handle that is gone.
    SendMessageW(FImage1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Logo));
    if (FLogo)
        DeleteObject(FLogo);
    FLogo = Logo;

    // Labels grow to their text where the font runs wider than the designed sizes;
    // the status line alone keeps its size and wraps.
    const std::pair<HWND, std::wstring> Labels[] = {
        {FLabel1, TextOf(FLabel1)}, {FLabel2, TextOf(FLabel2)}, {FLabel3, TextOf(FLabel3)}, {FLabel4, TextOf(FLabel4)},
        {FLabel5, TextOf(FLabel5)}, {FUrl1, Url1Text},          {FUrl2, Url2Text}};
    // A fresh device context has the system font selected, so FFont must be selected before
    // measuring, and the old font put back before the context is released.
    for (const auto& [Control, Text] : Labels) {
        const HDC Context = GetDC(Control);
        const HGDIOBJ Old = SelectObject(Context, FFont);
        SIZE Needed{};
        GetTextExtentPoint32W(Context, Text.c_str(), static_cast<int>(Text.size()), &Needed);
        SelectObject(Context, Old);
        ReleaseDC(Control, Context);
        RECT Designed;
        GetWindowRect(Control, &Designed);
        // At 96 DPI a text 330 wide in FLabel1 (designed 321) widens it to 332, while one of 310
        // leaves it at 321. Place has just restored the designed width, so growth does not add up
        // over several DPI changes.
        const int Width = Needed.cx + Scaled(2);
        if (Width > Designed.right - Designed.left)
            SetWindowPos(Control, nullptr, 0, 0, Width, Designed.bottom - Designed.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // No line has this index, so the next SyncMemo measures the column again with the new font,
    // even if the report has not changed.
    FShownMake.Longest = FShownCheck.Longest = SIZE_MAX;
}

LRESULT CALLBACK TMainWindow::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    // The object's address is available only in the creation parameters, so it is stored with the
    // window here, early in its creation, for the messages that follow.
    if (Message == WM_NCCREATE) {
        auto* Self = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
        Self->FWindow = Window;
    }
    auto* Self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    // WM_GETMINMAXINFO can come before WM_NCCREATE, when no object is attached yet.
    if (Self == nullptr)
        return DefWindowProcW(Window, Message, W, L);
    return Self->Handle(Message, W, L);
}

LRESULT CALLBACK TMainWindow::PageProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    // The pages only hold controls: what the controls tell, the window hears.
    auto* Self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Self && (Message == WM_COMMAND || Message == WM_NOTIFY))
        return Self->Handle(Message, W, L);
    return DefWindowProcW(Window, Message, W, L);
}

// Serves the main window and, for WM_COMMAND and WM_NOTIFY, the pages. The default branch can use
// FWindow because those two messages return from their own cases and a page's other messages do
// not come here.
LRESULT TMainWindow::Handle(UINT Message, WPARAM W, LPARAM L)
{
    switch (Message) {
    case WM_CREATE:
        return 0;
    case WM_COMMAND:
        if (HIWORD(W) == BN_CLICKED)
            Command(LOWORD(W));
        return 0;
    case WM_NOTIFY:
        return Notify(*reinterpret_cast<const NMHDR*>(L));
    case EventsWaiting:
        TakeEvents();
        return 0;
    // Posted rather than called, so that messages already in the queue go first. The form may
    // change during the call, hence the Sync.
    case Idle:
        FForm->ApplicationEvents1Idle();
        Sync();
        return 0;
    case WM_DROPFILES: {
        const auto Drop = reinterpret_cast<HDROP>(W);
        // Only the first dropped item (index 0) is taken. The call without a buffer gives the
        // length without the terminating null, so one character is added and the second call's
        // count trims it off again.
        std::wstring Path(DragQueryFileW(Drop, 0, nullptr, 0) + 1, L'\0');
        Path.resize(DragQueryFileW(Drop, 0, Path.data(), static_cast<UINT>(Path.size())));
        // Frees the drop handle, so it must come after the path is read, and before the test
        // below, because a drop ignored during a running operation has to be freed too.
        DragFinish(Drop);
        if (!FForm->Running() && !Path.empty()) {
            FForm->Open(Utf8Text(Path));
            Sync();
            PostMessageW(FWindow, Idle, 0, 0);
        }
        return 0;
    }
    case WM_DPICHANGED: {
        // The new DPI comes first: MakeFonts and Layout both scale by it. The window takes the
        // rectangle suggested by Windows before its contents are laid out in it.
        FDpi = HIWORD(W);
        MakeFonts();
        const RECT& Suggested = *reinterpret_cast<const RECT*>(L);
        SetWindowPos(FWindow, nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
                     Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_CLOSE:
        // When the form refuses, the window stays open; TakeEvents posts WM_CLOSE again as soon as
        // CloseDue says so.
        if (FForm->RequestClose())
            DestroyWindow(FWindow);
        return 0;
    case WM_DESTROY:
        // Puts WM_QUIT in the queue, which ends the loop in Run with exit code 0.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(FWindow, Message, W, L);
    }
}

// Each known button may change the form, so they all share the Sync at the end; an unknown id
// returns before it.
void TMainWindow::Command(int Id)
{
    switch (Id) {
    case IdButtonScanFolder:
        FForm->ButtonScanFolderClick();
        break;
    case IdButtonGo:
        FForm->ButtonGoClick();
        break;
    case IdButtonFindCheckFile:
        FForm->ButtonFindCheckFileClick();
        break;
    case IdButtonAbort:
        FForm->ButtonAbortClick();
        break;
    default:
        return;
    }
    Sync();
}

// Answers the report views, the tab control and the links, told apart by the sending window. What
// the result means depends on the notification; 0 is the neutral answer.
LRESULT TMainWindow::Notify(const NMHDR& Header)
{
    if (Header.hwndFrom == FMemoMake || Header.hwndFrom == FMemoCheck) {
        // The high bit of GetKeyState tells that Ctrl was down when this key message was
        // generated.
        if (Header.code == LVN_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
            const WORD Key = reinterpret_cast<const NMLVKEYDOWN&>(Header).wVKey;
            // The virtual key codes of letters equal their capital ASCII letters, so this holds
            // with or without Shift.
            if (Key == 'A') {
                // A macro with braces of its own.
                ListView_SetItemState(Header.hwndFrom, -1, LVIS_SELECTED, LVIS_SELECTED);
            } else if (Key == 'C') {
                CopySelectedLines(Header.hwndFrom);
            }
            return 0;
        }
        if (Header.code != LVN_GETDISPINFOW)
            return 0;
        // The view expects the answer in the very structure it sent, so the const of the parameter
        // has to be cast away.
        auto& Item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(Header)).item;
        if ((Item.mask & LVIF_TEXT) == 0)
            return 0;
        const TLineStore& Lines = Header.hwndFrom == FMemoMake ? FForm->MemoMake() : FForm->MemoCheck();
        // Held in a member because the view reads the text after this method has returned. The
        // next request replaces it, and a row beyond the store's end gives an empty text.
        FDisplayed = WideText(std::string(Lines.Line(static_cast<std::size_t>(Item.iItem))));
        Item.pszText = FDisplayed.data();
        return 0;
    }
    if (Header.hwndFrom == FPageControl) {
        // Here TRUE forbids the change of page, so the tabs stay put while the form has them
        // disabled.
        if (Header.code == TCN_SELCHANGING)
            return FForm->Enabled().PageControl1 ? FALSE : TRUE;
        if (Header.code == TCN_SELCHANGE) {
            FForm->SelectPage(static_cast<TPage>(TabCtrl_GetCurSel(FPageControl)));
            Sync();
        }
        return 0;
    }
    if ((Header.hwndFrom == FUrl1 || Header.hwndFrom == FUrl2)
        && (Header.code == NM_CLICK || Header.code == NM_RETURN)) {
        const auto& Link = reinterpret_cast<const NMLINK&>(Header);
        // ShellExecuteW reports success by a value above 32; smaller ones are error codes.
        const auto Opened = reinterpret_cast<INT_PTR>(
            ShellExecuteW(FWindow, L"open", Link.item.szUrl, nullptr, nullptr, SW_SHOWNORMAL));
        // Opened, the link shows as visited.
        if (Opened > 32) {
            LITEM Item{};
            Item.mask = LIF_ITEMINDEX | LIF_STATE;
            Item.iLink = Link.item.iLink;
            Item.state = Item.stateMask = LIS_VISITED;
            SendMessageW(Header.hwndFrom, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&Item));
        }
    }
    return 0;
}

void TMainWindow::CopySelectedLines(HWND View)
{
    const TLineStore& Lines = View == FMemoMake ? FForm->MemoMake() : FForm->MemoCheck();
    std::string Text;
    // Starting from -1 makes the search include row 0, and the same -1 comes back when no selected
    // row is left.
    for (int Index = ListView_GetNextItem(View, -1, LVNI_SELECTED); Index >= 0;
         Index = ListView_GetNextItem(View, Index, LVNI_SELECTED))
        Text.append(Lines.Line(static_cast<std::size_t>(Index))).append("\r\n");
    // Even a blank line adds "\r\n", so Text is empty only when nothing is selected. The clipboard
    // then keeps what it had.
    if (Text.empty() || !OpenClipboard(FWindow))
        return;
    const std::wstring Wide = WideText(Text);
    EmptyClipboard();
    // The clipboard takes movable global memory with a terminating null: a selected line "a" gives
    // three characters with its line break, plus the null, so 8 bytes.
    if (const HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, (Wide.size() + 1) * sizeof(wchar_t))) {
        std::memcpy(GlobalLock(Memory), Wide.c_str(), (Wide.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(Memory);
        // Once SetClipboardData succeeds, the system owns the memory and it must not be freed
        // here; only after a failure is it still ours.
        if (!SetClipboardData(CF_UNICODETEXT, Memory))
            GlobalFree(Memory);
    }
    CloseClipboard();
}

// Handles one batch of the running operation's events. One wake-up can stand for many events, so
// everything waiting is taken.
void TMainWindow::TakeEvents()
{
    bool Ended = false;
    for (const TOperationEvent& Event : FRunner->TakeEvents(Ended))
        FForm->Show(Event);
    // Comes after the loop, because the form must have shown the last events before it is told of
    // the end.
    if (Ended)
        FForm->OperationFinished();
    Sync();
    // FReported limits the report to the first operation that ends. The window is closed through
    // WM_CLOSE, so the form is asked as it is when the user closes it.
    if (Ended && !FReportFile.empty() && !FReported) {
        FReported = true;
        WriteReport();
        PostMessageW(FWindow, WM_CLOSE, 0, 0);
    }
    if (FForm->CloseDue())
        PostMessageW(FWindow, WM_CLOSE, 0, 0);
}

void TMainWindow::WriteReport()
{
    // Chosen by the operation that ran last, not by the page on show, which may be another one.
    const TLineStore& Lines =
        FForm->LastOperation() == TForm1::TOperation::Make ? FForm->MemoMake() : FForm->MemoCheck();
    // Binary mode writes the stored UTF-8 as it is and keeps "\n" a single byte. If the file
    // cannot be opened, no report is written, but TakeEvents still closes the window.
    FILE* Report = _wfopen(FReportFile.c_str(), L"wb");
    if (!Report)
        return;
    for (std::size_t Index = 0; Index < Lines.Count(); ++Index) {
        const std::string_view Line = Lines.Line(Index);
        std::fwrite(Line.data(), 1, Line.size(), Report);
        std::fputc('\n', Report);
    }
    std::fclose(Report);
}

void TMainWindow::SyncMemo(HWND View, const TLineStore& Lines, TMemoShown& Shown)
{
    const std::size_t Count = Lines.Count();
    // The count alone would miss a store cleared and filled again with as many lines, so the
    // number of clears is compared as well.
    const bool Refilled = Lines.Clears() != Shown.Clears;
    if (Refilled || Count != Shown.Count) {
        // The view follows the end when it showed the end.
        const auto Top = static_cast<std::size_t>(ListView_GetTopIndex(View));
        // Read before the new count is set, and compared with the old one: of 100 rows shown, a
        // top row of 80 with 20 per page reaches the end and follows, while a top row of 50 stays
        // where the reader left it.
        const auto PerPage = static_cast<std::size_t>(ListView_GetCountPerPage(View));
        const bool Following = Refilled || Top + PerPage >= Shown.Count;
        // On mere growth the flags keep the rows already drawn and the scroll position; after a
        // refill both are out of date, so everything is drawn anew.
        ListView_SetItemCountEx(View, static_cast<int>(Count), Refilled ? 0 : LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        if (Refilled)
            InvalidateRect(View, nullptr, TRUE);
        if (Following && Count > 0)
            ListView_EnsureVisible(View, static_cast<int>(Count - 1), FALSE);
    }
    // A refilled store can have another text at the same longest index, so a refill always
    // measures again.
    if (Refilled || Lines.LongestLine() != Shown.Longest) {
        // One column as wide as the longest line, so that the horizontal scroll bar reaches it.
        const std::wstring Longest = WideText(std::string(Lines.Line(Lines.LongestLine())));
        RECT Client;
        GetClientRect(View, &Client);
        const int Width = ListView_GetStringWidth(View, Longest.c_str()) + Scaled(12);
        // The column is at least about as wide as the view, so short reports can still be selected
        // across the whole row.
        ListView_SetColumnWidth(View, 0, std::max<int>(Width, Client.right - Scaled(4)));
    }
    Shown = {Count, Lines.Clears(), Lines.LongestLine()};
}

// Brings the controls in line with the form and can be called at any time. Page, texts and reports
// are compared with what was last shown, so repeated calls do not redraw them needlessly; the
// enabled states are simply set each time.
void TMainWindow::Sync()
{
    const int Page = static_cast<int>(FForm->Page());
    if (Page != FShownPage) {
        // Setting the selection from code sends no TCN_SELCHANGE, so this does not lead back into
        // Notify and a second Sync.
        TabCtrl_SetCurSel(FPageControl, Page);
        for (int Index = 0; Index < 3; ++Index)
            ShowWindow(FPages[Index], Index == Page ? SW_SHOW : SW_HIDE);
        FShownPage = Page;
    }
    const TEnabledControls& Enabled = FForm->Enabled();
    EnableWindow(FPageControl, Enabled.PageControl1);
    for (HWND Page_ : FPages)
        EnableWindow(Page_, Enabled.PageControl1);
    EnableWindow(FButtonScanFolder, Enabled.ButtonScanFolder);
    EnableWindow(FButtonGo, Enabled.ButtonGo);
    EnableWindow(FButtonFindCheckFile, Enabled.ButtonFindCheckFile);
    EnableWindow(FButtonAbort, Enabled.ButtonAbort);
    if (FForm->ScanFolderCaption() != FShownCaption) {
        // Keeps the form's own caption, not the result of ButtonCaption, so that the next
        // comparison is between like and like.
        FShownCaption = FForm->ScanFolderCaption();
        SetText(FButtonScanFolder, ButtonCaption(FShownCaption));
    }
    if (FForm->StatusText() != FShownStatus) {
        FShownStatus = FForm->StatusText();
        SetText(FLabelStatus, FShownStatus);
    }
    SyncMemo(FMemoMake, FForm->MemoMake(), FShownMake);
    SyncMemo(FMemoCheck, FForm->MemoCheck(), FShownCheck);
}

int TMainWindow::Run()
{
    if (!FWindow)
        return 1;
    MSG Message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, so testing for more than 0 ends the
    // loop on both.
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        // Gives the window a dialog's keyboard handling, such as moving between controls with Tab.
        // A message it has handled must not be dispatched a second time.
        if (IsDialogMessageW(FWindow, &Message))
            continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return static_cast<int>(Message.wParam);
}
