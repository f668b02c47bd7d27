/*
 * Models windows as a tree of WindowNode records and logs what happens to them as text lines.
 * DoModal builds the tree from a registered template, calls OnInitDialog, plays the script against
 * a fake clock and destroys the tree. Messages pass through SendMessage to WindowProc, where the
 * class's message map decides between its own handler and the CWnd one. The log, script, clock and
 * live counts are shared by the whole process, so templates must be registered and the script set
 * before DoModal starts.
 */
#include "pagehost/mfclite/afxlite.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

int __argc = 0;
char** __argv = nullptr;

// These records hold only constant addresses, so they are ready before any constructor runs and
// classes in other files can link to them. CHtmlView links straight to CWnd because CView declares
// no record.
CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", nullptr, nullptr};
CRuntimeClass CWnd::classCWnd = {"CWnd", &CCmdTarget::classCCmdTarget, nullptr};
CRuntimeClass CDialog::classCDialog = {"CDialog", &CWnd::classCWnd, nullptr};
CRuntimeClass CHtmlView::classCHtmlView = {"CHtmlView", &CWnd::classCWnd, nullptr};
CRuntimeClass CWinApp::classCWinApp = {"CWinApp", &CCmdTarget::classCCmdTarget, nullptr};

// What the window model does to a window object that the object's own
// interface keeps protected.
struct WindowModel {
    // A view may delete itself in this call, so the caller must not touch the object afterwards.
    static void finalDestruction(CWnd* w) { w->PostNcDestroy(); }
};

namespace {

struct Resources {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, IconResource> icons;
    std::map<UINT, VersionResource> versions;
};

// Built on first use, because global constructors in other files register resources before this
// file's globals are sure to exist. Map entries do not move, so pointers to them outlast later
// registrations.
Resources& resources() {
    static Resources r;
    return r;
}

std::vector<std::string> eventLines;
std::vector<std::string> script;
std::FILE* traceOut = nullptr;
bool browserAvailable = true;
bool oleInitOk = true;
int htmlViews = 0;
int windows = 0;
long long fakeNow = 0;
// Initialised as a constant, so a global application object constructed earlier in another file is
// not overwritten.
CWinApp* theApplication = nullptr;

// Non-client frame of a captioned dialog: where its client area starts.
const int kFrameX = 3, kFrameY = 22;

void event(const std::string& line) {
    eventLines.push_back(line);
    if (traceOut) std::fprintf(traceOut, "%s\n", line.c_str());
}

std::string hex(DWORD v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// Children are kept in creation order, which decides what GetWindow and GetDlgItem find first. The
// node has no owner yet; destroyTree is what frees it.
WindowNode* newWindow(const std::string& className, UINT id, DWORD style, DWORD exStyle, const CRect& rect,
                      WindowNode* parent) {
    auto* w = new WindowNode;
    w->className = className;
    w->id = id;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = rect;
    w->parent = parent;
    if (parent) parent->children.push_back(w);
    ++windows;
    return w;
}

// The origin of a window's client area on the screen.
void clientOrigin(const WindowNode* w, int& x, int& y) {
    x = y = 0;
    // The window's own frame counts as well as its ancestors'. For a captioned dialog at 0,0 the
    // result is 3,22.
    for (const WindowNode* n = w; n; n = n->parent) {
        x += n->rect.left;
        y += n->rect.top;
        if (n->style & WS_CAPTION) {
            x += kFrameX;
            y += kFrameY;
        }
    }
}

// The framework object of a window: its own, or a temporary one made for it.
CWnd* objectOf(WindowNode* w) {
    if (!w) return nullptr;
    // The temporary object lasts until the window is destroyed or SubclassDlgItem replaces it, so
    // callers should not keep the pointer.
    if (!w->owner) {
        w->owner = new CWnd;
        w->owner->m_hWnd = w;
        w->ownerTemporary = true;
    }
    return w->owner;
}

// Destroys children before their parent, last child first. Each call removes its node from the
// parent's list, which is what lets the loop end.
void destroyTree(WindowNode* w) {
    while (!w->children.empty()) destroyTree(w->children.back());
    CWnd* owner = w->owner;
    event("destroy " + w->className + " " + std::to_string(w->id));
    // Sent while the node is still attached, so the handler can still use its window.
    if (owner) owner->SendMessage(WM_DESTROY);
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // Read now because the node is gone by the time it is needed.
    bool temporary = w->ownerTemporary;
    delete w;
    --windows;
    if (owner) {
        // Cleared before the object can be deleted; otherwise ~CWnd would read the freed node.
        owner->m_hWnd = nullptr;
        if (temporary) {
            delete owner;
        } else {
            WindowModel::finalDestruction(owner);
        }
    }
}

void dumpInto(std::ostringstream& out, const WindowNode* w, int depth) {
    out << std::string(depth * 2, ' ') << "window id=" << w->id << " class=\"" << w->className << "\" text=\""
        << w->text << "\" style=" << hex(w->style) << " ex=" << hex(w->exStyle) << " rect=" << w->rect.left << ","
        << w->rect.top << "," << w->rect.right << "," << w->rect.bottom;
    if (!w->timers.empty()) {
        out << " timers=";
        for (auto& t : w->timers) out << t.first << ":" << t.second << " ";
    }
    if (w->bigIcon) out << " bigicon=" << w->bigIcon->id;
    if (w->smallIcon) out << " smallicon=" << w->smallIcon->id;
    out << "\n";
    for (const WindowNode* c : w->children) dumpInto(out, c, depth + 1);
}

// Fires the timers of a tree that are due at the fake time, earliest first.
bool fireDue(WindowNode* root, long long until) {
    WindowNode* best = nullptr;
    UINT_PTR bestId = 0;
    long long bestDue = 0;
    // Among timers due at the same time the first one visited wins: a parent before its children,
    // later siblings before earlier ones, and lower ids first within a window.
    std::vector<WindowNode*> stack{root};
    while (!stack.empty()) {
        WindowNode* w = stack.back();
        stack.pop_back();
        for (auto& t : w->timerDue)
            if (t.second <= until && (!best || t.second < bestDue)) {
                best = w;
                bestId = t.first;
                bestDue = t.second;
            }
        for (WindowNode* c : w->children) stack.push_back(c);
    }
    if (!best) return false;
    // The clock moves to the due time first, so a timer set by the handler counts from the moment
    // of firing.
    fakeNow = bestDue;
    // Rescheduled before the handler runs, so that a KillTimer inside it removes the new entry
    // too. A 1000 ms timer set at 0 fires at 1000 and is then due at 2000 unless killed.
    best->timerDue[bestId] = bestDue + best->timers[bestId];
    event("WM_TIMER " + std::to_string(bestId) + " at " + std::to_string(fakeNow));
    objectOf(best)->SendMessage(WM_TIMER, bestId);
    return true;
}

bool anyTimer(const WindowNode* w) {
    if (!w->timers.empty()) return true;
    for (const WindowNode* c : w->children)
        if (anyTimer(c)) return true;
    return false;
}

}  // namespace

// --- CWnd -------------------------------------------------------------------

// WM_SETICON and WM_ICONERASEBKGND have no handlers of their own here: the
// model keeps the icons and records the erase.
namespace {
struct IconMessages {
    static LRESULT handle(CWnd* w, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_SETICON && w->m_hWnd) {
            // A reference to the chosen slot, so the old icon can be returned and the new one
            // stored in place. Only the pointer is kept; the icon stays in the registry.
            HICON& slot = wp == ICON_BIG ? w->m_hWnd->bigIcon : w->m_hWnd->smallIcon;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lp);
            event(std::string("WM_SETICON ") + (wp == ICON_BIG ? "big" : "small") + " " +
                  std::to_string(slot ? slot->id : 0));
            return reinterpret_cast<LRESULT>(old);
        }
        if (msg == WM_ICONERASEBKGND) event("WM_ICONERASEBKGND");
        return 0;
    }
};
}  // namespace


CWnd::~CWnd() {
    // An object may go before its window. Detaching it here keeps destroyTree from calling a
    // deleted object.
    if (m_hWnd && m_hWnd->owner == this) {
        m_hWnd->owner = nullptr;
        m_hWnd->ownerTemporary = false;
    }
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    // An object can hold one window at a time, and only direct children of the parent are
    // searched.
    if (!parent || !parent->m_hWnd || m_hWnd) return FALSE;
    for (WindowNode* c : parent->m_hWnd->children)
        if (c->id == id) {
            // Deleting the temporary object also clears the owner through ~CWnd. A window that
            // already has a lasting object is refused.
            if (c->owner && c->ownerTemporary) delete c->owner;
            else if (c->owner) return FALSE;
            c->owner = this;
            c->ownerTemporary = false;
            m_hWnd = c;
            return TRUE;
        }
    return FALSE;
}

CWnd* CWnd::GetDlgItem(UINT id) const {
    if (!m_hWnd) return nullptr;
    for (WindowNode* c : m_hWnd->children)
        if (c->id == id) return objectOf(c);
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT cmd) const {
    // Only the first child can be asked for. Repeating the call on each result walks down a chain
    // of first children.
    if (!m_hWnd || cmd != GW_CHILD || m_hWnd->children.empty()) return nullptr;
    return objectOf(m_hWnd->children.front());
}

void CWnd::GetWindowRect(LPRECT r) const {
    if (!m_hWnd || !r) return;
    int x = 0, y = 0;
    // A child's rectangle is relative to its parent's client area, while a top-level one is
    // already in screen coordinates.
    if (m_hWnd->parent) clientOrigin(m_hWnd->parent, x, y);
    *r = RECT{m_hWnd->rect.left + x, m_hWnd->rect.top + y, m_hWnd->rect.right + x, m_hWnd->rect.bottom + y};
}

void CWnd::GetClientRect(LPRECT r) const {
    if (!m_hWnd || !r) return;
    int w = m_hWnd->rect.Width(), h = m_hWnd->rect.Height();
    if (m_hWnd->style & WS_CAPTION) {
        // Undoes what DoModal added: 3 pixels at each side, 22 on top and 3 below, so 486 by 350
        // gives 480 by 325.
        w -= 2 * kFrameX;
        h -= kFrameY + kFrameX;
    }
    *r = RECT{0, 0, w, h};
}

void CWnd::ScreenToClient(LPRECT r) const {
    if (!m_hWnd || !r) return;
    int x, y;
    clientOrigin(m_hWnd, x, y);
    r->left -= x;
    r->right -= x;
    r->top -= y;
    r->bottom -= y;
}

void CWnd::SetWindowText(const char* text) {
    if (!m_hWnd) return;
    m_hWnd->text = text ? text : "";
    event("SetWindowText \"" + m_hWnd->text + "\"");
}

CString CWnd::GetWindowText() const { return m_hWnd ? CString(m_hWnd->text) : CString(); }

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    if (!m_hWnd) return FALSE;
    // Bits are removed before others are added, so a bit named in both ends up set.
    m_hWnd->exStyle = (m_hWnd->exStyle & ~remove) | add;
    return TRUE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    if (!m_hWnd) return 0;
    m_hWnd->timers[id] = elapse;
    // Setting an id again replaces its interval and restarts its wait. Both maps must hold the
    // same ids, since fireDue looks up the interval by the id it finds due.
    m_hWnd->timerDue[id] = fakeNow + elapse;
    event("SetTimer " + std::to_string(id) + " " + std::to_string(elapse));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    if (!m_hWnd || !m_hWnd->timers.erase(id)) return FALSE;
    m_hWnd->timerDue.erase(id);
    event("KillTimer " + std::to_string(id));
    return TRUE;
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l) {
    // Handlers may send further messages, as painting an icon does. Restoring the outer message
    // lets a later Default() answer for the right one. The object must survive the call, because
    // it is written to afterwards.
    UINT outer = currentMessage_;
    currentMessage_ = msg;
    LRESULT r = WindowProc(msg, w, l);
    currentMessage_ = outer;
    return r;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // An override runs only if a message map in the class's chain lists the message. Otherwise
    // CWnd's version is called by name and the override is passed over.
    bool own = handlesMessage(msg);
    switch (msg) {
    case WM_PAINT:
        if (own) OnPaint();
        else CWnd::OnPaint();
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(own ? OnQueryDragIcon() : CWnd::OnQueryDragIcon());
    case WM_TIMER:
        if (own) OnTimer(w);
        return 0;
    case WM_DESTROY:
        if (own) OnDestroy();
        else CWnd::OnDestroy();
        return 0;
    case WM_MOUSEACTIVATE:
        return own ? OnMouseActivate(nullptr, 0, 0) : CWnd::OnMouseActivate(nullptr, 0, 0);
    case WM_SETICON:
    case WM_ICONERASEBKGND:
        return IconMessages::handle(this, msg, w, l);
    default:
        return Default();
    }
}

// The default window procedure of the message being handled.
LRESULT CWnd::Default() {
    // Depends on SendMessage having set the current message; outside a message it is 0 and so is
    // the result.
    switch (currentMessage_) {
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    default:
        return 0;
    }
}

void CWnd::OnPaint() { event("paint default " + std::to_string(m_hWnd ? m_hWnd->id : 0)); }
HICON CWnd::OnQueryDragIcon() { return nullptr; }
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnDestroy() {}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // The object may have deleted itself by the time this returns, so no member is used after it.
    destroyTree(m_hWnd);
    return TRUE;
}


// --- painting ----------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd) { event("BeginPaint"); }
// The paired events bracket whatever is drawn during the object's lifetime.
CPaintDC::~CPaintDC() { event("EndPaint"); }

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
    event("DrawIcon " + std::to_string(x) + " " + std::to_string(y) + " icon=" + std::to_string(icon ? icon->id : 0));
    return icon ? TRUE : FALSE;
}

int GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? 32 : 0; }

// --- dialogs -----------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

void CDialog::MapDialogRect(LPRECT r) const {
    // Dialog units of the template's font: 8-point text gives base units of 6 by 13 pixels.
    auto mul = [](int v, int num, int den) { return (v * num + (v >= 0 ? den / 2 : -den / 2)) / den; };
    // Halves round away from zero: 319 units across is 478.5 and becomes 479 pixels, and 1 unit
    // down is 1.625 and becomes 2.
    r->left = mul(r->left, 6, 4);
    r->right = mul(r->right, 6, 4);
    r->top = mul(r->top, 13, 8);
    r->bottom = mul(r->bottom, 13, 8);
}

void CDialog::EndDialog(int result) {
    // Only marks the dialog as ending. DoModal destroys the window once the current handler or
    // step has returned.
    result_ = result;
    ending_ = true;
}

int CDialog::DoModal() {
    const DialogTemplate* t = mfclite::findDialog(templateId_);
    if (!t) return -1;
    CRect frame(t->x, t->y, t->x + t->cx, t->y + t->cy);
    MapDialogRect(frame);
    // The template gives the client size, so the frame is added after conversion to pixels.
    frame.right += 2 * kFrameX;
    frame.bottom += kFrameY + kFrameX;
    m_hWnd = newWindow("#32770", 0, t->style, t->exStyle, frame, nullptr);
    // The owner is not marked temporary, so destroyTree detaches the dialog object without
    // deleting it.
    m_hWnd->owner = this;
    m_hWnd->text = t->caption;
    for (const DialogControl& c : t->controls) {
        CRect r(c.x, c.y, c.x + c.cx, c.y + c.cy);
        MapDialogRect(r);
        WindowNode* w = newWindow(c.className, c.id, c.style, c.exStyle, r, m_hWnd);
        w->text = c.text;
    }
    // Reset before OnInitDialog, so that ending the dialog there still counts and timers set there
    // are measured from 0.
    ending_ = false;
    fakeNow = 0;
    event("WM_INITDIALOG");
    OnInitDialog();

    // Fires due timers one by one, checking each time whether a handler has ended the dialog or
    // destroyed its window, then moves the clock to the full target time.
    auto waitUntil = [this](long long until) {
        while (m_hWnd && !ending_ && fireDue(m_hWnd, until)) {
        }
        fakeNow = until;
    };
    // A copy, so the added close step does not stay in the shared script.
    std::vector<std::string> steps = script;
    // The limit is 600 rounds of 100 ms, or 60 seconds of fake time, so a repeating timer cannot
    // keep the dialog open. A 1000 ms timer fires in the tenth round.
    if (steps.empty()) {
        // No user: let every timer run out (bounded), then close.
        for (int rounds = 0; m_hWnd && anyTimer(m_hWnd) && rounds < 600; ++rounds) waitUntil(fakeNow + 100);
        steps.push_back("close");
    }
    for (const std::string& step : steps) {
        if (!m_hWnd || ending_) break;
        // A step without a number gets the value 0, and an unknown verb is logged but has no
        // effect.
        std::istringstream in(step);
        std::string verb;
        long long value = 0;
        in >> verb >> value;
        event("script " + step);
        if (verb == "wait") waitUntil(fakeNow + value);
        else if (verb == "minimize") m_hWnd->iconic = true;
        else if (verb == "restore") m_hWnd->iconic = false;
        else if (verb == "paint") SendMessage(WM_PAINT);
        else if (verb == "dragicon") {
            HICON icon = reinterpret_cast<HICON>(SendMessage(WM_QUERYDRAGICON));
            event("drag icon=" + std::to_string(icon ? icon->id : 0));
        } else if (verb == "dump") event("dump\n" + mfclite::dumpWindows(m_hWnd));
        else if (verb == "close") EndDialog(IDCANCEL);
    }
    // A handler may already have destroyed the window, in which case there is nothing left to dump
    // or destroy.
    if (m_hWnd) {
        event("dump\n" + mfclite::dumpWindows(m_hWnd));
        destroyTree(m_hWnd);
    }
    m_hWnd = nullptr;
    return result_;
}

// --- the browser view ----------------------------------------------------------

void IWebBrowser2::Release() {
    --references;
    event("IWebBrowser2 Release " + std::to_string(references));
    // The caller must drop its pointer after the last release.
    if (references == 0) delete this;
}

// Views must therefore be created with new unless they override this, as one that is a member of
// its dialog has to.
void CView::PostNcDestroy() { delete this; }

CHtmlView::CHtmlView() { ++htmlViews; }
CHtmlView::~CHtmlView() {
    --htmlViews;
    event("CHtmlView deleted");
    // Covers a view whose OnDestroy did not run or that never lost its window; OnDestroy clears
    // the pointer, so there is no second release.
    if (m_pBrowserApp) m_pBrowserApp->Release();
}

BOOL CHtmlView::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext*) {
    // On failure nothing has been created, and the view can be tried again.
    if (!browserAvailable || !parent || !parent->m_hWnd || m_hWnd) return FALSE;
    m_hWnd = newWindow("Shell Embedding", id, style, 0, CRect(rect.left, rect.top, rect.right, rect.bottom),
                       parent->m_hWnd);
    m_hWnd->owner = this;
    // The control's own windows: a chain of first children three deep.
    CRect inner(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    // Each inner window is the sole child of the one before, so a walk by GW_CHILD reaches all
    // three.
    WindowNode* w = newWindow("Shell DocObject View", 0, WS_CHILD | WS_VISIBLE, 0, inner, m_hWnd);
    w = newWindow("Internet Explorer_Server", 0, WS_CHILD | WS_VISIBLE, 0, inner, w);
    newWindow("Internet Explorer_Pane", 0, WS_CHILD | WS_VISIBLE, 0, inner, w);
    m_pBrowserApp = new IWebBrowser2;
    event("CHtmlView Create " + std::to_string(id) + " " + std::to_string(rect.left) + "," +
          std::to_string(rect.top) + "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom));
    return TRUE;
}

void CHtmlView::Navigate(LPCTSTR url, DWORD flags, LPCTSTR target, LPCTSTR headers, void* post, DWORD postLength) {
    event(std::string("Navigate \"") + (url ? url : "") + "\" flags=" + std::to_string(flags) +
          " target=" + (target ? target : "-") + " headers=" + (headers ? headers : "-") +
          " post=" + (post ? std::to_string(postLength) : std::string("-")));
}

void CHtmlView::OnDestroy() {
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    CWnd::OnDestroy();
}

int CHtmlView::OnMouseActivate(CWnd*, UINT, UINT) { return MA_ACTIVATE; }

// --- the application -----------------------------------------------------------

CWinApp::CWinApp() {
    theApplication = this;
    // Its address serves as a non-null instance handle.
    static int instance;
    m_hInstance = &instance;
}
CWinApp::~CWinApp() {
    // A later application object may have taken the place, and it must stay registered.
    if (theApplication == this) theApplication = nullptr;
}

HICON CWinApp::LoadIcon(UINT id) const {
    auto& icons = resources().icons;
    auto it = icons.find(id);
    // The handle is the address of the registry entry, so the caller does not own it.
    return it == icons.end() ? nullptr : &it->second;
}

BOOL CWinApp::Enable3dControls() {
    event("Enable3dControls");
    return TRUE;
}

void CWinApp::OnHelp() { event("OnHelp"); }

CWinApp* AfxGetApp() { return theApplication; }
HINSTANCE AfxGetResourceHandle() { return theApplication ? theApplication->m_hInstance : nullptr; }
void AfxEnableControlContainer() { event("AfxEnableControlContainer"); }
BOOL AfxOleInit() {
    event("AfxOleInit");
    return oleInitOk ? TRUE : FALSE;
}

BOOL AfxParseURL(LPCTSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port) {
    // Outputs are cleared first, but a failure further on can leave some of them set. The server
    // is assigned last and is empty whenever the result is FALSE.
    serviceType = 0;
    server.Empty();
    object.Empty();
    port = 0;
    if (!url) return FALSE;
    std::string u = url;
    size_t scheme = u.find("://");
    if (scheme == std::string::npos || scheme == 0) return FALSE;
    std::string kind = u.substr(0, scheme);
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    INTERNET_PORT defaultPort = 0;
    if (kind == "http") serviceType = AFX_INET_SERVICE_HTTP, defaultPort = 80;
    else if (kind == "https") serviceType = AFX_INET_SERVICE_HTTPS, defaultPort = 443;
    else if (kind == "ftp") serviceType = AFX_INET_SERVICE_FTP, defaultPort = 21;
    else return FALSE;
    std::string rest = u.substr(scheme + 3);
    size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    // The temporary string lives until the end of the statement, long enough for CString to copy
    // it.
    object = slash == std::string::npos ? "/" : rest.substr(slash).c_str();
    // User details are cut before the colon search, or a password's colon would be taken for the
    // port's. From "a:b@h:81" this leaves "h:81", giving host h and port 81.
    size_t at = hostPort.rfind('@');
    if (at != std::string::npos) hostPort.erase(0, at + 1);
    size_t colon = hostPort.find(':');
    std::string host = hostPort.substr(0, colon);
    if (host.empty()) return FALSE;
    port = defaultPort;
    if (colon != std::string::npos) {
        char* end = nullptr;
        unsigned long p = std::strtoul(hostPort.c_str() + colon + 1, &end, 10);
        // Rejects trailing characters, an empty port, which reads as 0, and values that do not fit
        // in 16 bits.
        if (*end || p == 0 || p > 65535) return FALSE;
        port = static_cast<INTERNET_PORT>(p);
    }
    server = host.c_str();
    return TRUE;
}

// --- resources and test hooks ----------------------------------------------------

namespace mfclite {

// Registering an id again replaces the earlier entry.
void registerDialog(const DialogTemplate& t) { resources().dialogs[t.id] = t; }
void registerIcon(const IconResource& icon) { resources().icons[icon.id] = icon; }
void registerVersion(const VersionResource& version) { resources().versions[version.id] = version; }

const DialogTemplate* findDialog(UINT id) {
    auto it = resources().dialogs.find(id);
    return it == resources().dialogs.end() ? nullptr : &it->second;
}

const VersionResource* findVersion(UINT id) {
    auto it = resources().versions.find(id);
    return it == resources().versions.end() ? nullptr : &it->second;
}

std::vector<std::string> events() { return eventLines; }
void clearEvents() { eventLines.clear(); }

std::string dumpWindows(HWND root) {
    std::ostringstream out;
    if (root) dumpInto(out, root, 0);
    return out.str();
}

void setScript(const std::vector<std::string>& steps) { script = steps; }
void setBrowserAvailable(bool available) { browserAvailable = available; }
void setOleInitResult(bool ok) { oleInitOk = ok; }
void setTrace(std::FILE* out) { traceOut = out; }
int htmlViewsAlive() { return htmlViews; }
int windowsAlive() { return windows; }

int runApplication(int argc, char** argv) {
    // Set before InitInstance, which reads the page address from the arguments.
    __argc = argc;
    __argv = argv;
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    // No message loop follows, since DoModal does its work inside InitInstance, so either result
    // leads to the exit code from ExitInstance.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->ExitInstance();
}

}  // namespace mfclite
