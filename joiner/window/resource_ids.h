#pragma once
// Resource, control and command numbers of the joiner window (shared by the .rc file and the code,
// so plain macros).

#define IDD_MAIN 101
#define IDI_SEAMWRIGHT 102
#define IDR_MAIN_MENU 105
#define IDD_ABOUT 106

// Main dialog controls.
#define IDC_PART_LIST 1001
#define IDC_UP 1002
#define IDC_DOWN 1003
#define IDC_OUTPUT_PATH 1004
#define IDC_BROWSE 1005
#define IDC_ADD_FILES 1008
#define IDC_ADD_FOLDER 1009
#define IDC_APPEND 1010
#define IDC_REMOVE 1011
#define IDC_REMOVE_ALL 1012
#define IDC_SORT 1013
#define IDC_AUTO_SORT 1014
#define IDC_PROGRESS 1015
#define IDC_HASH_GROUP 1019
#define IDC_CRC_CHECK 1020
#define IDC_CRC_BOX 1021
#define IDC_MD5_CHECK 1022
#define IDC_MD5_BOX 1023
#define IDC_CLEAR_HASHES 1024
#define IDC_STATUS 1026
#define IDC_JOIN 1027
#define IDC_DELETE_PARTS 1028
#define IDC_EXIT_WHEN_DONE 1029
#define IDC_OPEN_OUTPUT 1030
#define IDC_OPEN_FOLDER 1031

// About box links.
#define IDC_MAIL_LINK 1016
#define IDC_WEB_LINK 1017

// Menu commands.
#define IDM_ONLINE_HELP 40001
#define IDM_WEBPAGE 40002
#define IDM_ABOUT 40003
#define IDM_CLEAR_AFTER_JOIN 40004
#define IDM_ALWAYS_ON_TOP 40005
#define IDM_DISABLE_HASH 40009
#define IDM_DISABLE_AUTOLOAD 40010
#define IDM_ASSOCIATE 40011
#define IDM_RECURSE 40012
#define IDM_RECYCLE_BIN 40013
#define IDM_SORT_LAST_NUMBER 40015
#define IDM_TEST_MISSING 40017
#define IDM_TEST_SIZES 40019
