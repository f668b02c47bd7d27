// Resource identifiers of the page host.
#ifndef ORV_PAGEHOST_RESOURCE_H
#define ORV_PAGEHOST_RESOURCE_H

#define IDD_BROWSERWRAPPER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_BROWSER_PLACEHOLDER 1000
#define VS_VERSION_INFO 1

#endif
