#pragma once
// Identifiers of the dialogs, controls, strings and pictures, under their resource names.

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_EXTRACTOR_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDB_TREE_IMAGES = 144;
inline constexpr int IDC_TREE = 1001;
inline constexpr int IDC_FULL_PATH = 1002;
inline constexpr int IDC_SUBFOLDERS = 1003;
inline constexpr int IDC_EXTENSION = 1004;
inline constexpr int IDC_EXTRACT = 1005;
inline constexpr int IDC_HIDDEN = 1006;
inline constexpr int IDC_STATUS = 1008;

/// The About entry's command id; the low four bits are free for the system's own use.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

/// System command ids the dialog's default handling knows.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;
