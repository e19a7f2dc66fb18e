// Clicks Go! in a running veriloom.exe as a user would, through the window's own
// messages: waits for the window, brings up the "Make checkfile" page with a click on
// its tab when another page shows, then clicks Go! once it is shown and enabled.
// Exits with 0 once Go! was clicked; otherwise says why on stderr and exits with 1.
// For tests/windows/winapp-go.sh, which starts the window first.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

namespace {

// Wine's first start of a window in a prefix takes its time; a hang still ends.
constexpr DWORD WaitLimit = 120'000;
constexpr DWORD Step = 100;

// Asks Done every Step until it holds or WaitLimit has passed; whether it held.
template <typename TDone>
bool WaitUntil(TDone Done)
{
    for (DWORD Waited = 0; !Done(); Waited += Step) {
        if (Waited >= WaitLimit)
            return false;
        Sleep(Step);
    }
    return true;
}

struct TSought {
    const wchar_t* Class;
    const wchar_t* Text; // null: any
    HWND Found = nullptr;
};

BOOL CALLBACK Matches(HWND Window, LPARAM Data)
{
    auto& Sought = *reinterpret_cast<TSought*>(Data);
    wchar_t Class[64] = {};
    wchar_t Text[64] = {};
    GetClassNameW(Window, Class, 64);
    GetWindowTextW(Window, Text, 64);
    if (lstrcmpiW(Class, Sought.Class) == 0 && (!Sought.Text || std::wcscmp(Text, Sought.Text) == 0)) {
        Sought.Found = Window;
        return FALSE;
    }
    return TRUE;
}

// The first window below Parent, at any depth, of Class and with Text.
HWND Descendant(HWND Parent, const wchar_t* Class, const wchar_t* Text = nullptr)
{
    TSought Sought{Class, Text};
    EnumChildWindows(Parent, Matches, reinterpret_cast<LPARAM>(&Sought));
    return Sought.Found;
}

int Failed(const char* Why)
{
    std::fprintf(stderr, "press-go: %s\n", Why);
    return 1;
}

} // namespace

int main()
{
    HWND Window = nullptr, Tabs = nullptr, Go = nullptr, MakePage = nullptr;
    const bool Found = WaitUntil([&] {
        Window = FindWindowW(L"VeriloomWindow", L"Veriloom");
        Tabs = Window ? Descendant(Window, WC_TABCONTROLW) : nullptr;
        Go = Tabs ? Descendant(Tabs, WC_BUTTONW, L"Go!") : nullptr;
        MakePage = Go ? GetParent(Go) : nullptr;
        return MakePage && IsWindowVisible(Window);
    });
    if (!Found)
        return Failed("no window with Go! appeared");

    if (SendMessageW(Tabs, TCM_GETCURSEL, 0, 0) != 0) {
        // The first tab's middle: above the pages, which begin below the row of tabs.
        RECT Page;
        GetWindowRect(MakePage, &Page);
        POINT Corner{Page.left, Page.top};
        ScreenToClient(Tabs, &Corner);
        const LPARAM At = MAKELPARAM(Corner.x + 12, Corner.y / 2);
        PostMessageW(Tabs, WM_LBUTTONDOWN, MK_LBUTTON, At);
        PostMessageW(Tabs, WM_LBUTTONUP, 0, At);
    }
    if (!WaitUntil([&] { return SendMessageW(Tabs, TCM_GETCURSEL, 0, 0) == 0 && IsWindowVisible(Go); }))
        return Failed("the \"Make checkfile\" page did not come up");
    if (!WaitUntil([&] { return IsWindowEnabled(Go) != FALSE; }))
        return Failed("Go! stayed disabled");

    DWORD_PTR Result = 0;
    if (!SendMessageTimeoutW(Go, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitLimit, &Result))
        return Failed("the window did not take the click on Go!");
    return 0;
}
