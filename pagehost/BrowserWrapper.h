// The page host: a program that shows one web page in a dialog whose whole
// client area is a web browser control, with the page's host as caption.
#ifndef ORV_PAGEHOST_BROWSERWRAPPER_H
#define ORV_PAGEHOST_BROWSERWRAPPER_H

#include "pagehost/mfclite/afxlite.h"

// An HTML view used as a child control of a dialog rather than as the view
// of a frame window.
class CHtmlCtrl : public CHtmlView {
    DECLARE_DYNAMIC(CHtmlCtrl)
public:
    // Puts the browser in the place of the dialog control nID of pParent:
    // its position, size and control id. FALSE when there is no such control.
    BOOL ReplacePlaceholder(UINT nID, CWnd* pParent);

protected:
    // The object is a member of its dialog: it is not deleted with its window.
    void PostNcDestroy() override {}
    void OnDestroy() override;
    int OnMouseActivate(CWnd* top, UINT hitTest, UINT message) override;
    DECLARE_MESSAGE_MAP()
};

class CBrowserWrapperDlg : public CDialog {
public:
    explicit CBrowserWrapperDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;

    CString m_url;
    CHtmlCtrl m_browser;
    HICON m_hIcon;

protected:
    void OnPaint() override;
    HICON OnQueryDragIcon() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    DECLARE_MESSAGE_MAP()
};

class CBrowserWrapperApp : public CWinApp {
public:
    BOOL InitInstance() override;
    DECLARE_MESSAGE_MAP()
};

#endif
