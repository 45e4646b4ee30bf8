#pragma once
// Resource and control ids of the property page; shared by the resource script and the code.

#define IDD_MOX_INFORMATION 106
#define IDC_LOAD_IN_VIEWER 1003
#define IDC_LOAD_IN_NOTEPAD 1004
#define IDC_INFORMATION_TEXT 1005
