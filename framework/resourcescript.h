// Types of the resource script, the program's resources as data: dialog templates, the string
// table, icons and the version.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

// Control number of controls that are never addressed (labels, icons).
constexpr int IDC_STATIC = -1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Strings the framework takes from the program's string table: the system menu's items and the
// answers of a yes/no box. It holds no words of its own.
constexpr int IDS_SYSMENU_RESTORE = 0x7F00;
constexpr int IDS_SYSMENU_MOVE = 0x7F01;
constexpr int IDS_SYSMENU_SIZE = 0x7F02;
constexpr int IDS_SYSMENU_MINIMIZE = 0x7F03;
constexpr int IDS_SYSMENU_MAXIMIZE = 0x7F04;
constexpr int IDS_SYSMENU_CLOSE = 0x7F05;
constexpr int IDS_BUTTON_YES = 0x7F10;
constexpr int IDS_BUTTON_NO = 0x7F11;

// A ListView is a list of rows in columns, its model and headers given by the program.
enum class ControlKind { Edit, PushButton, DefPushButton, CheckBox, Static, Icon, ListView };

// Style bits of a control or a dialog template.
namespace style {
// Kept for the templates' shape, honoured by nothing: AutoHScroll, AutoVScroll and NoPrefix are
// how Qt's fields and a plain-text label beside no field behave anyway; Popup, Visible and
// ModalFrame describe what every dialog window is.
constexpr unsigned Border = 1u << 0;
constexpr unsigned TabStop = 1u << 1;
constexpr unsigned AutoHScroll = 1u << 2;
constexpr unsigned AutoVScroll = 1u << 3;
constexpr unsigned HScroll = 1u << 4;
constexpr unsigned VScroll = 1u << 5;
constexpr unsigned Multiline = 1u << 6;
constexpr unsigned ReadOnly = 1u << 7;
constexpr unsigned NoPrefix = 1u << 9;

constexpr unsigned Popup = 1u << 16;
constexpr unsigned Visible = 1u << 17;
constexpr unsigned Caption = 1u << 18;
constexpr unsigned SysMenu = 1u << 19;
constexpr unsigned MinimizeBox = 1u << 20;
constexpr unsigned MaximizeBox = 1u << 21;
constexpr unsigned ModalFrame = 1u << 22;
constexpr unsigned ThickFrame = 1u << 23;
// Extended style: the window gets its own task bar entry.
constexpr unsigned AppWindow = 1u << 24;
} // namespace style

// One control of a dialog template; position and size are in dialog units.
struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;
    int x, y, cx, cy;
    unsigned styles;
    int resource = 0; // icon resource of an Icon control
};

// How one control of a sizable dialog follows its frame: the share of the change in the
// dialog's width that each vertical edge moves by, and of the change in its height that each
// horizontal edge moves by. 0 keeps the edge where the template puts it, 1 keeps its distance to
// the dialog's right or bottom edge.
struct ControlAnchor {
    int id;
    double left, top, right, bottom;
};

// A sizable dialog's layout: its smallest size in dialog units, and the controls that follow the
// frame. Every other control keeps its template place.
struct DialogLayout {
    int minCx, minCy;
    std::span<const ControlAnchor> anchors;
};

// The desktop's dialog font stands in for a font family of the template's own.
struct DialogTemplate {
    int id;
    const char* caption;
    int pointSize;
    int cx, cy;
    unsigned styles;
    std::span<const ControlTemplate> controls;
    const DialogLayout* layout = nullptr; // for a ThickFrame template
    int menu = 0;                         // a menu resource shown as the window's menu bar
};

// One item of a menu: a command, sent as the buttons' are, or a separator (id 0). The shortcut
// is Qt's portable key text ("Ctrl+S") and works anywhere in the window.
struct MenuItemTemplate {
    int id;
    const char* text = nullptr;
    const char* shortcut = nullptr;
    bool checkable = false;
};

struct PopupTemplate {
    const char* text;
    std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
    int id;
    std::span<const PopupTemplate> popups;
};

struct StringResource {
    int id;
    const char* text;
};

// An icon group: the same picture at several sizes (Qt resource paths).
struct IconResource {
    int id;
    std::span<const char* const> files;
};

// The version Qt reports and the name the application goes by.
struct VersionResource {
    const char* productVersion;
    const char* internalName;
};

struct ResourceScript {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
    VersionResource version;
    std::span<const MenuTemplate> menus = {};
};

// The program registers its one resource script before any window is made.
void AfxSetResourceScript(const ResourceScript* script);
const ResourceScript* AfxGetResourceScript();

const DialogTemplate* AfxFindDialogTemplate(int id);
const MenuTemplate* AfxFindMenuTemplate(int id);
// The string's text, or an empty text when the table has no such string.
std::string AfxLoadString(int id);
// The string with each %1 to %9 in it replaced by that argument; the arguments are taken as
// they are, a % in them included.
std::string AfxFormatString(int id, std::initializer_list<std::string> arguments);
