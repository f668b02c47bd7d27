// The page host's resources: its dialog, its icon and its version record.
#include "pagehost/mfclite/afxlite.h"
#include "pagehost/resource.h"

namespace {

// The constructor hands its records to the resource registry while global objects are being built,
// so DoModal and LoadIcon can find them by id once the application starts. The registry is a
// function's static variable, so it exists however early this object is constructed.
struct RegisterResources {
    RegisterResources() {
        DialogTemplate dialog;
        dialog.id = IDD_BROWSERWRAPPER_DIALOG;
        dialog.caption = "Browser Wrapper";
        dialog.x = 0;
        dialog.y = 0;
        // Sizes are in dialog units and describe the client area: 320 by 200 becomes 480 by 325
        // pixels, to which DoModal adds the frame, giving a window of 486 by 350.
        dialog.cx = 320;
        dialog.cy = 200;
        dialog.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        dialog.exStyle = WS_EX_APPWINDOW;
        dialog.font = "MS Sans Serif";
        dialog.pointSize = 8;
        dialog.weight = 0;
        dialog.italic = false;
        dialog.charset = DEFAULT_CHARSET;
        // A placeholder for the browser, which takes its place and id.
        dialog.controls.push_back(DialogControl{IDC_BROWSER_PLACEHOLDER, "Static", "", 0, 1, 319, 192,
                                                WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0});
        // The registry stores a copy, so the local template need not outlive the constructor.
        mfclite::registerDialog(dialog);

        mfclite::registerIcon(IconResource{IDR_MAINFRAME, 32, 32, 8});

        VersionResource version;
        version.id = VS_VERSION_INFO;
        version.fileVersion = "1.0.0.1";
        version.productVersion = "1.0.0.1";
        version.translation = "040904B0";
        version.strings = {{"CompanyName", ""},
                           {"FileDescription", "pagehost MFC Application"},
                           {"FileVersion", "1, 0, 0, 1"},
                           {"InternalName", "pagehost"},
                           {"LegalCopyright", ""},
                           {"LegalTrademarks", ""},
                           {"OriginalFilename", "pagehost.EXE"},
                           {"ProductName", "pagehost Application"},
                           {"ProductVersion", "1, 0, 0, 1"}};
        mfclite::registerVersion(version);
    }
};

RegisterResources registered;

}  // namespace
