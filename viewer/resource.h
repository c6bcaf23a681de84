#pragma once
// Resource and control ids of the viewer; shared by ovela.rc and the Windows layer.

#define IDD_MAIN 101
#define IDI_APP 102
#define IDD_ABOUT 103

#define IDC_PICTURE 1001
#define IDC_REGISTER 1002
#define IDC_EMAIL 1004
#define IDC_ABOUT 1005
#define IDC_ABOUT_TEXT 1005
#define IDC_CLOSE 1006
#define IDC_UNREGISTER 1007
#define IDC_HELP_INSTALL 1008
#define IDC_HELP_USAGE 1009
#define IDC_HELP_KEYS 1010
#define IDC_HELP_UNINSTALL 1011

#define OVELA_CONTACT_EMAIL "ovela@tandrell.example"
