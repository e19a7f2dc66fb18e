// Starts Veriloom for Windows: its one window, titled "Veriloom". An argument names a
// folder to choose or a checkfile to check at start-up.
//
// VERILOOM_REPORT_FILE, for the smoke test (tests/windows/winapp-smoke.sh): when set to a
// path, the report of the first operation is written there once it ends, one UTF-8 line
// each, and the window then closes.
#include "platform/windows/WidePath.h"
#include "winapp/TMainWindow.h"

#include <objbase.h>
#include <shellapi.h>

int main()
{
    // The shell's dialogs are COM objects of the window's thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    int Count = 0;
    wchar_t** Given = CommandLineToArgvW(GetCommandLineW(), &Count);
    std::vector<std::string> Arguments;
    for (int Index = 1; Given && Index < Count; ++Index)
        Arguments.push_back(Utf8Text(Given[Index]));
    LocalFree(Given);

    std::wstring ReportFile(GetEnvironmentVariableW(L"VERILOOM_REPORT_FILE", nullptr, 0), L'\0');
    ReportFile.resize(
        GetEnvironmentVariableW(L"VERILOOM_REPORT_FILE", ReportFile.data(), static_cast<DWORD>(ReportFile.size())));

    int ExitCode = 0;
    {
        TMainWindow Window(Arguments, ReportFile);
        ExitCode = Window.Run();
    }
    CoUninitialize();
    return ExitCode;
}
