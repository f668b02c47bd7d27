#include "pagehost/BrowserWrapper.h"

#include "pagehost/resource.h"

// --- the browser control ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CHtmlCtrl, CHtmlView)

BEGIN_MESSAGE_MAP(CHtmlCtrl, CHtmlView)
ON_WM_DESTROY()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CHtmlCtrl::ReplacePlaceholder(UINT nID, CWnd* pParent) {
    CStatic placeholder;
    if (!placeholder.SubclassDlgItem(nID, pParent)) return FALSE;
    CRect rect;
    placeholder.GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    placeholder.DestroyWindow();
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID, nullptr);
}

void CHtmlCtrl::OnDestroy() {
    // Release the control's automation object here; the view's own destroy
    // handling would expect a frame window around it.
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    CWnd::OnDestroy();
}

int CHtmlCtrl::OnMouseActivate(CWnd*, UINT, UINT) {
    // A control in a dialog activates as any window, not as a frame's view.
    return static_cast<int>(CWnd::Default());
}

// --- the dialog ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBrowserWrapperDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_TIMER()
END_MESSAGE_MAP()

CBrowserWrapperDlg::CBrowserWrapperDlg(CWnd* pParent)
    : CDialog(IDD_BROWSERWRAPPER_DIALOG, pParent), m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr) {}

BOOL CBrowserWrapperDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    DWORD serviceType = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    AfxParseURL(m_url, serviceType, server, object, port);
    SetWindowText(server);

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    if (m_browser.ReplacePlaceholder(IDC_BROWSER_PLACEHOLDER, this)) {
        m_browser.Navigate(m_url, 0, nullptr, nullptr, nullptr);
        m_browser.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
        SetTimer(1, 1000, nullptr);
    }
    return TRUE;
}

// Minimised, the dialog shows its icon centred in its client area.
void CBrowserWrapperDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HICON CBrowserWrapperDlg::OnQueryDragIcon() { return m_hIcon; }

// One second after the navigation the control has made its inner windows:
// let the dialog's keyboard navigation reach into each of them, once.
void CBrowserWrapperDlg::OnTimer(UINT_PTR) {
    for (CWnd* w = m_browser.GetWindow(GW_CHILD); w; w = w->GetWindow(GW_CHILD))
        w->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    KillTimer(1);
}

// --- the application ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBrowserWrapperApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CBrowserWrapperApp::InitInstance() {
    AfxEnableControlContainer();
    AfxOleInit();
    Enable3dControls();

    CBrowserWrapperDlg dlg;
    m_pMainWnd = &dlg;
    dlg.m_url = __argc > 3 ? __argv[3] : "";
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

CBrowserWrapperApp theApp;
