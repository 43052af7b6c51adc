#pragma once
// The program's private window messages, all in the application range
// (WM_APP and up). A broadcast reaches every open form and every registered
// frame (BroadcastMessage, BroadcastPostMessage of core/utils); a message
// posted to one receiver is handled later from the event loop.

inline constexpr unsigned WM_APP = 0x8000;

// The current topic changed (posted by the table-of-contents panel to itself,
// so that the change is announced once the tree has settled).
inline constexpr unsigned WM_XQV_CURRENT_TOPIC_CHANGED = WM_APP + 0x32;
// The welcome page was shown (wParam 0) or hidden (wParam 1); posted broadcast.
inline constexpr unsigned WM_XQV_WELCOME_PAGE_SHOWN = WM_APP + 0x33;
// The news panel of the welcome page is to be refreshed; posted broadcast.
inline constexpr unsigned CM_RefreshRssFeedDisplay = WM_APP + 0x34;
// The recent lists changed behind the recent pages' back; posted broadcast.
inline constexpr unsigned CM_RefreshHistory = WM_APP + 0x35;
// Open a project with migration (posted to the main window); wParam is a
// string the sender allocated and the receiver frees.
inline constexpr unsigned WM_XQV_OPEN_PROJECT_WITH_MIGRATION = WM_APP + 0x36;
// Server mode changed: wParam 1 for a network server, 0 for the in-process
// one; posted broadcast by the data connection.
inline constexpr unsigned WM_XQV_SERVER_MODE_CHANGED = WM_APP + 0x37;
inline constexpr unsigned CM_ServerModeChanged = WM_XQV_SERVER_MODE_CHANGED;
// The project title changed; posted broadcast by the topics rules.
inline constexpr unsigned WM_XQV_PROJECT_TITLE_CHANGED = WM_APP + 0x38;
// The main window saves its dock layout (posted to itself).
inline constexpr unsigned WM_XQV_SAVE_DOCK_LAYOUT = WM_APP + 0x39;
// Cancel an in-place edit of the table-of-contents, keyword or library tree;
// sent broadcast before the trees change.
inline constexpr unsigned WM_XQV_CANCEL_TOC_EDIT = WM_APP + 0x43;
inline constexpr unsigned WM_XQV_CANCEL_KEYWORD_EDIT = WM_APP + 0x44;
inline constexpr unsigned WM_XQV_CANCEL_LIBRARY_EDIT = WM_APP + 0x45;
// A command changed properties of the selected topics; sent broadcast.
inline constexpr unsigned WM_XQV_TOPIC_PROPERTIES_CHANGED = WM_APP + 0x46;
// The main window saves its quick-access toolbar (posted to itself).
inline constexpr unsigned WM_XQV_SAVE_QUICK_ACCESS_TOOLBAR = WM_APP + 0x47;
// The project properties changed; posted broadcast by the projects rules.
inline constexpr unsigned WM_XQV_PROJECT_PROPERTIES_CHANGED = WM_APP + 0x49;
// A topic kind is about to change; sent broadcast so that pending edits of
// addresses and file paths are stored first.
inline constexpr unsigned WM_XQV_TOPIC_KIND_CHANGING = WM_APP + 0x4A;
// A form was shown: posted to every other open form and every registered
// frame; receivers use neither parameter.
inline constexpr unsigned CM_FormShown = WM_APP + 0x4C;
// A form's or frame's show has completed: posted by the window or frame to
// itself; its handler calls OnAfterShow.
inline constexpr unsigned CM_AfterShow = WM_APP + 0x4D;
// The table-of-contents panel refreshes its filter check marks (posted to
// itself).
inline constexpr unsigned WM_XQV_REFRESH_FILTER_CHECKS = WM_APP + 0x4E;
