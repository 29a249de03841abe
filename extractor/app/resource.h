#pragma once
// The command ids of the dialog's system menu.

/// The About entry's command id; the low four bits are free for the system's own use.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

/// System command ids the dialog's default handling knows.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;
