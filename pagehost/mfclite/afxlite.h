// A small, headless stand-in for the parts of the Windows application
// framework the page host uses: application and dialog classes, a window
// tree with styles, rectangles, control ids and timers, dialog templates and
// icons as resources, URL parsing, and an HTML view standing for the web
// browser control. Nothing is drawn: the window model can be dumped as text,
// and a dialog's modal loop plays a script of user actions against a fake
// clock (without one it runs until its timers have fired, then closes).
#ifndef ORV_AFXLITE_H
#define ORV_AFXLITE_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef const char* LPCTSTR;
typedef void* HINSTANCE;
typedef void* HDC;
typedef uintptr_t UINT_PTR;
typedef unsigned short INTERNET_PORT;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Window styles.
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define SS_LEFT 0x0u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_APPWINDOW 0x00040000u

// Messages.
#define WM_DESTROY 0x0002u
#define WM_CLOSE 0x0010u
#define WM_PAINT 0x000Fu
#define WM_MOUSEACTIVATE 0x0021u
#define WM_ICONERASEBKGND 0x0027u
#define WM_QUERYDRAGICON 0x0037u
#define WM_SETICON 0x0080u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u

#define ICON_SMALL 0
#define ICON_BIG 1
#define GW_CHILD 5
#define SM_CXICON 11
#define SM_CYICON 12
#define MA_ACTIVATE 1
#define IDOK 1
#define IDCANCEL 2
#define ID_HELP 0xE146u
#define DEFAULT_CHARSET 1

#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_HTTPS 0x1008

struct RECT {
    int left, top, right, bottom;
};
typedef RECT* LPRECT;

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator const RECT*() const { return this; }
};

// Owned text, as the framework's string class.
class CString {
public:
    CString() = default;
    CString(const char* s) : text_(s ? s : "") {}
    CString(const std::string& s) : text_(s) {}
    CString& operator=(const char* s) {
        text_ = s ? s : "";
        return *this;
    }
    operator const char*() const { return text_.c_str(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    const std::string& str() const { return text_; }
    bool operator==(const char* s) const { return text_ == (s ? s : ""); }

private:
    std::string text_;
};

// Resources.
struct IconResource {
    UINT id;
    int width, height, bitsPerPixel;
};
typedef const IconResource* HICON;

struct DialogControl {
    UINT id;
    std::string className, text;
    int x, y, cx, cy;
    DWORD style, exStyle;
};

struct DialogTemplate {
    UINT id;
    std::string caption;
    int x, y, cx, cy;
    DWORD style, exStyle;
    std::string font;
    int pointSize, weight;
    bool italic;
    int charset;
    std::vector<DialogControl> controls;
};

struct VersionResource {
    UINT id;
    std::string fileVersion, productVersion, translation;
    std::map<std::string, std::string> strings;
};

class CWnd;
class CRuntimeClass;

// One window of the model.
struct WindowNode {
    UINT id = 0;
    std::string className, text;
    DWORD style = 0, exStyle = 0;
    CRect rect;  // in the parent's client coordinates (a top-level window: screen)
    WindowNode* parent = nullptr;
    std::vector<WindowNode*> children;
    std::map<UINT_PTR, UINT> timers;             // id -> interval
    std::map<UINT_PTR, long long> timerDue;      // id -> fake time it fires next
    CWnd* owner = nullptr;
    bool ownerTemporary = false;
    bool iconic = false;
    HICON bigIcon = nullptr, smallIcon = nullptr;
};
typedef WindowNode* HWND;

class CObject {
public:
    virtual ~CObject() = default;
};

class CRuntimeClass {
public:
    const char* m_lpszClassName;
    CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();
};
#define RUNTIME_CLASS(cls) (&cls::class##cls)
#define DECLARE_DYNAMIC(cls) \
public:                      \
    static CRuntimeClass class##cls;
#define IMPLEMENT_DYNAMIC(cls, base) CRuntimeClass cls::class##cls = {#cls, RUNTIME_CLASS(base), nullptr};

// Message maps: the messages (and commands) a class handles itself; the
// rest go to its base class's handling.
class CCmdTarget : public CObject {
public:
    static CRuntimeClass classCCmdTarget;
    virtual bool handlesMessage(UINT) const { return false; }
};
#define ON_COMMAND_ID(id) (0x80000000u | (id))
#define DECLARE_MESSAGE_MAP() \
protected:                    \
    bool handlesMessage(UINT msg) const override;
#define BEGIN_MESSAGE_MAP(cls, base)              \
    bool cls::handlesMessage(UINT msg) const {    \
        typedef base TheBase;                     \
        static const UINT handled[] = {0xFFFFFFFFu
#define ON_WM_PAINT() , WM_PAINT
#define ON_WM_QUERYDRAGICON() , WM_QUERYDRAGICON
#define ON_WM_TIMER() , WM_TIMER
#define ON_WM_DESTROY() , WM_DESTROY
#define ON_WM_MOUSEACTIVATE() , WM_MOUSEACTIVATE
#define ON_COMMAND(id, handler) , ON_COMMAND_ID(id)
#define END_MESSAGE_MAP()                          \
    };                                             \
    for (UINT h : handled)                         \
        if (h == msg) return true;                 \
    return TheBase::handlesMessage(msg);           \
    }

class CWnd : public CCmdTarget {
public:
    static CRuntimeClass classCWnd;
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    CWnd* GetDlgItem(UINT id) const;
    CWnd* GetWindow(UINT cmd) const;
    int GetDlgCtrlID() const { return m_hWnd ? static_cast<int>(m_hWnd->id) : 0; }
    void GetWindowRect(LPRECT r) const;
    void GetClientRect(LPRECT r) const;
    void ScreenToClient(LPRECT r) const;
    void SetWindowText(const char* text);
    CString GetWindowText() const;
    DWORD GetStyle() const { return m_hWnd ? m_hWnd->style : 0; }
    DWORD GetExStyle() const { return m_hWnd ? m_hWnd->exStyle : 0; }
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* proc);
    BOOL KillTimer(UINT_PTR id);
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    BOOL IsIconic() const { return m_hWnd && m_hWnd->iconic; }
    BOOL ShowWindow(int) { return TRUE; }
    HICON SetIcon(HICON icon, BOOL big);
    virtual BOOL DestroyWindow();

    // The window's own handling of a message: its message map's handler, or
    // the base handling.
    virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
    LRESULT Default();

protected:
    virtual void OnPaint();
    virtual HICON OnQueryDragIcon();
    virtual void OnTimer(UINT_PTR id);
    virtual void OnDestroy();
    virtual int OnMouseActivate(CWnd* top, UINT hitTest, UINT message);
    virtual void PostNcDestroy() {}

    friend struct WindowModel;
    UINT currentMessage_ = 0;
};

class CStatic : public CWnd {};

// A device context for painting a window; drawing is recorded.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    HDC GetSafeHdc() const { return const_cast<CPaintDC*>(this); }
    BOOL DrawIcon(int x, int y, HICON icon);

private:
    CWnd* wnd_;
};

class CDialog : public CWnd {
public:
    static CRuntimeClass classCDialog;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    virtual int DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog() { return TRUE; }
    void MapDialogRect(LPRECT r) const;

protected:
    UINT templateId_;
    CWnd* parent_;
    bool ending_ = false;
    int result_ = IDCANCEL;
};

class CCreateContext;

// The web browser control hosted as a view. Create makes its window with
// the chain of inner windows the control makes (three deep) and its
// automation object; Navigate is recorded.
struct IWebBrowser2 {
    int references = 1;
    void Release();
};

class CView : public CWnd {
protected:
    void PostNcDestroy() override;  // a view frees itself when its window goes
};

class CHtmlView : public CView {
public:
    static CRuntimeClass classCHtmlView;
    CHtmlView();
    ~CHtmlView() override;
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context = nullptr);
    void Navigate(LPCTSTR url, DWORD flags = 0, LPCTSTR targetFrame = nullptr, LPCTSTR headers = nullptr,
                  void* postData = nullptr, DWORD postLength = 0);

protected:
    void OnDestroy() override;
    int OnMouseActivate(CWnd* top, UINT hitTest, UINT message) override;
    IWebBrowser2* m_pBrowserApp = nullptr;
};

class CWinApp : public CCmdTarget {
public:
    static CRuntimeClass classCWinApp;
    CWinApp();
    ~CWinApp() override;
    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    HICON LoadIcon(UINT id) const;
    BOOL Enable3dControls();
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
void AfxEnableControlContainer();
BOOL AfxOleInit();
BOOL AfxParseURL(LPCTSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port);
int GetSystemMetrics(int index);

// The command line as the run-time library splits it.
extern int __argc;
extern char** __argv;

namespace mfclite {

void registerDialog(const DialogTemplate& t);
void registerIcon(const IconResource& icon);
void registerVersion(const VersionResource& version);
const DialogTemplate* findDialog(UINT id);
const VersionResource* findVersion(UINT id);

// What happened, one line an event ("Navigate http://h/ flags=0", "SetTimer 1 1000",
// "KillTimer 1", "DrawIcon 223 141 icon=128", "WM_ICONERASEBKGND", "destroy <class> <id>", ...),
// and dumps of the window model taken by the script's "dump".
std::vector<std::string> events();
void clearEvents();
// A text dump of the window tree below a window: one line per window, indented.
std::string dumpWindows(HWND root);
// The script a dialog's modal loop plays: "wait <ms>", "minimize", "restore",
// "paint", "dragicon", "dump", "close". Empty: run until no timer is left, then close.
void setScript(const std::vector<std::string>& steps);
// Whether the browser control can be made (default yes), and OLE's start.
void setBrowserAvailable(bool available);
void setOleInitResult(bool ok);
// Echo every event line to this stream as it happens (nullptr: none).
void setTrace(std::FILE* out);
// Browser views constructed and destroyed so far; windows alive.
int htmlViewsAlive();
int windowsAlive();
// Runs the application object's start as the program's entry does.
int runApplication(int argc, char** argv);

}  // namespace mfclite

#endif
