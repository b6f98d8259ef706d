/*
 * Builds a window from a dialog template, binds its commands to the handlers in the message
 * tables, and takes the window down again so that the same object can make another. Create makes
 * the controls and the menu bar before it binds, because binding looks both up, and runs
 * OnInitDialog last, when everything is in place. Escape, the close box and the system menu reach
 * their handlers through SendCommand or SendSysCommand, and EndDialog closes the window without
 * destroying it. DoModal and OpenModal call DestroyWindow after that. Widget() being null or not
 * tells the methods whether a window exists.
 */
#include "dialog.h"

#include "dynamiclayout.h"
#include "editpane.h"
#include "lineedit.h"
#include "menu.h"
#include "resourcescript.h"
#include "textview.h"
#include "winapp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Dialog units: a quarter of the font's average character width, an eighth of its height.
constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerChar = 8;
constexpr int kIconControlSize = 32;

// CustomizeWindowHint turns off the title bar and buttons Qt would add by itself, so the window
// gets just the ones its style bits ask for.
Qt::WindowFlags FlagsFor(unsigned styles) {
    Qt::WindowFlags flags = (styles & style::AppWindow) != 0 ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((styles & style::Caption) != 0) {
        flags |= Qt::WindowTitleHint;
    }
    if ((styles & style::SysMenu) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((styles & style::MinimizeBox) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if ((styles & style::MaximizeBox) != 0) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// Turns a label's text into a spoken name: "&Host:" becomes "Host".
QString LabelName(const QString& text) {
    QString name = text;
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name.trimmed();
}

// The bars are either on or off, not shown as needed, so the room for text does not change while
// the content grows.
void SetPaneFrame(QAbstractScrollArea* pane, unsigned styles) {
    pane->setFrameShape((styles & style::Border) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    pane->setVerticalScrollBarPolicy((styles & style::VScroll) != 0 ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollBarPolicy((styles & style::HScroll) != 0 ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
}

// The edit field a label names: the nearest one to its right on the same row.
QWidget* FieldBesideLabel(const QRect& label, const std::vector<QWidget*>& fields) {
    QWidget* best = nullptr;
    int bestDistance = 0;
    for (QWidget* field : fields) {
        QRect rect = field->geometry();
        // The edges are inclusive, so sharing a single pixel row is enough to count as the same
        // row.
        bool sameRow = rect.top() <= label.bottom() && rect.bottom() >= label.top();
        // right() is the label's last pixel: a label at x 10 that is 50 wide ends at 59, and a
        // field starting at 60 is at distance 1. Of two equally near fields the first in template
        // order wins.
        int distance = rect.left() - label.right();
        if (sameRow && distance >= 0 && (best == nullptr || distance < bestDistance)) {
            best = field;
            bestDistance = distance;
        }
    }
    return best;
}

// Each call places the second widget after the first, so the pairs must run from front to back:
// a-b, then b-c.
void ChainTabOrder(const std::vector<QWidget*>& order) {
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

// Screen readers name each field by the label beside it. A label whose text is wider in this
// font than its template allows grows away from its field instead of being cut.
void LabelFields(const std::vector<QLabel*>& labels, const std::vector<QWidget*>& fields) {
    for (QLabel* label : labels) {
        // The field is looked up before the label is resized, since the search measures from the
        // label's template position.
        QWidget* field = FieldBesideLabel(label->geometry(), fields);
        QRect rect = label->geometry();
        const int wanted = label->sizeHint().width();
        if (wanted > rect.width()) {
            if (field != nullptr) {
                // The right edge stays put. A label at x 40 that is 50 wide ends at 89; if it
                // wants 70 its left edge moves to 20. At the window's edge it stops at 0 and may
                // stay narrower than wanted.
                rect.setLeft(std::max(0, rect.right() + 1 - wanted));
            } else {
                rect.setWidth(wanted);
            }
            label->setGeometry(rect);
        }
        if (field != nullptr) {
            // As the label's buddy, the field takes the focus when the label's & shortcut is
            // pressed.
            label->setBuddy(field);
            field->setAccessibleName(LabelName(label->text()));
        }
    }
}

// X11 tells a window's frame only once a window manager has framed it: the owner's stands for
// a new window's, else a title bar of two and a half text lines and borders of half a line.
QMargins ExpectedFrame(const QWidget* owner, int lineHeight) {
    if (owner != nullptr && owner->windowHandle() != nullptr &&
        !owner->windowHandle()->frameMargins().isNull()) {
        return owner->windowHandle()->frameMargins();
    }
    // With a line height of 16 this gives borders of 8 and a title bar of 40.
    const int border = lineHeight / 2;
    return QMargins(border, lineHeight * 5 / 2, border, border);
}

} // namespace

CDialog::CDialog(int templateId, CWnd* parent)
    : QDialog(nullptr), m_templateId(templateId), m_parent(parent) {}

// Takes the window down while the members that DestroyWindow clears still exist.
CDialog::~CDialog() {
    DestroyWindow();
}

// The table chains straight to the empty root table of CCmdTarget. A derived class's table names
// this function as its base, so that its own rows are found first.
const MessageMap* CDialog::ThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        msgmap::OnCommand<IDOK, &CDialog::OnOK>(),
        msgmap::OnCommand<IDCANCEL, &CDialog::OnCancel>(),
        msgmap::OnSysCommand<&CDialog::OnSysCommand>(),
        msgmap::OnPaint<&CDialog::OnPaint>(),
    };
    static const MessageMap map{&CCmdTarget::ThisMessageMap, entries};
    return &map;
}

bool CDialog::Create() {
    // An unknown template fails here, before the window that may already exist is touched.
    const DialogTemplate* dialogTemplate = AfxFindDialogTemplate(m_templateId);
    if (dialogTemplate == nullptr) {
        return false;
    }
    DestroyWindow();
    m_styles = dialogTemplate->styles;

    setWindowFlags(FlagsFor(m_styles));
    // From here on the dialog counts as made: DestroyWindow, EndDialog and DoModal test Widget()
    // to see whether there is a window.
    SetWidget(this);
    SetHasSystemMenu((m_styles & style::SysMenu) != 0);
    setWindowTitle(QString::fromUtf8(dialogTemplate->caption));

    // The template's font stands for the desktop's dialog font: its family, the given size.
    QFont font = QApplication::font();
    font.setPointSize(dialogTemplate->pointSize);
    setFont(font);
    QFontMetrics metrics(font);
    int average = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The string has 52 letters, so this is their average width rounded to the nearest pixel: 390
    // pixels give 390 / 26 = 15, plus 1 is 16, halved is 8, for a true average of 7.5.
    m_baseUnitX = (average / 26 + 1) / 2;
    m_baseUnitY = metrics.height();

    // The controls and the system's client area are separate from the menu bar: controls are
    // children of m_client, so template coordinates need no shift for the menu.
    m_client = new QWidget(this);
    BuildControls(*dialogTemplate);
    if (const MenuTemplate* menu = AfxFindMenuTemplate(dialogTemplate->menu)) {
        BuildMenuBar(*menu);
    }
    // Must follow the controls and the menu bar. Bound earlier, the commands would find neither
    // and each would get a hidden action instead.
    BindCommands();
    m_normalSize = MapDialogRect(QRect(0, 0, dialogTemplate->cx, dialogTemplate->cy)).size() +
                   QSize(0, m_menuHeight);
    resize(m_normalSize);
    // A hidden widget gets its resize event only when it is about to be shown, so the client area
    // is laid out by hand for the code that runs before that.
    OnWindowResized();
    if ((m_styles & style::ThickFrame) != 0) {
        MakeSizable(*dialogTemplate);
    } else {
        KeepTemplateSize();
    }

    if ((m_styles & style::SysMenu) != 0) {
        AddStandardSystemMenu();
        m_systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
        connect(m_systemMenuKey, &QShortcut::activated, this,
                [this] { TrackSystemMenu(mapToGlobal(QPoint(0, 0))); });
    }

    // Runs last because it calls DoDataExchange, where DDX_Control throws MissingControl for a
    // control that is not registered yet. The result is not used.
    OnInitDialog();
    return true;
}

// Template order decides the Tab order, and the first tab stop gets the initial focus. Every
// control is registered under its number, which is how GetDlgItem finds it for binding and layout.
void CDialog::BuildControls(const DialogTemplate& dialogTemplate) {
    std::vector<QWidget*> focusOrder;
    std::vector<QWidget*> fields;
    std::vector<QLabel*> labels;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control);
        QRect rect = MapDialogRect(QRect(control.x, control.y, control.cx, control.cy));
        if (control.kind == ControlKind::Icon) {
            // Icons are drawn at a fixed pixel size, so the size in the template is ignored and
            // only the position is mapped.
            rect.setSize(QSize(kIconControlSize, kIconControlSize));
        }
        widget->setGeometry(rect);
        if ((control.styles & style::TabStop) != 0) {
            widget->setFocusPolicy(Qt::StrongFocus);
            focusOrder.push_back(widget);
        } else if (control.kind != ControlKind::Static && control.kind != ControlKind::Icon) {
            // A control that is not a tab stop can still be focused with the mouse; Tab passes
            // over it.
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.kind == ControlKind::Edit) {
            fields.push_back(widget);
        } else if (control.kind == ControlKind::Static) {
            // The cast relies on CreateControl making a QLabel for each Static control; change the
            // two together.
            labels.push_back(static_cast<QLabel*>(widget));
        }
        RegisterControl(control.id, widget);
    }
    ChainTabOrder(focusOrder);
    LabelFields(labels, fields);
    if (!focusOrder.empty()) {
        focusOrder.front()->setFocus();
    }
}

QWidget* CDialog::CreateControl(const ControlTemplate& control) {
    const QString text = QString::fromUtf8(control.text != nullptr ? control.text : "");
    switch (control.kind) {
    case ControlKind::Edit: {
        // Both bits have to be set to get the viewer. A read-only field of a single line stays a
        // LineEdit further down.
        if ((control.styles & (style::Multiline | style::ReadOnly)) ==
            (style::Multiline | style::ReadOnly)) {
            // Read-only panes show answers of any shape, one long line included.
            auto* view = new TextView(m_client);
            SetPaneFrame(view, control.styles);
            return view;
        }
        if ((control.styles & style::Multiline) != 0) {
            // Tab moves the focus on; Ctrl+Tab types a tab.
            auto* pane = new EditPane(m_client);
            SetPaneFrame(pane, control.styles);
            return pane;
        }
        auto* line = new LineEdit(text, m_client);
        line->setFrame((control.styles & style::Border) != 0);
        line->setReadOnly((control.styles & style::ReadOnly) != 0);
        return line;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, m_client);
        // Only a default button answers Enter from anywhere in the dialog.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, m_client);
    case ControlKind::Static: {
        auto* label = new QLabel(m_client);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return label;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(m_client);
        label->setPixmap(AfxLoadIcon(control.resource).pixmap(kIconControlSize));
        return label;
    }
    case ControlKind::ListView: {
        auto* list = new QTreeView(m_client);
        list->setRootIsDecorated(false);
        // Lets the view measure one row and use its height for the rest, which keeps long lists
        // quick. Rows of differing heights would be drawn wrongly.
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setFrameShape((control.styles & style::Border) != 0 ? QFrame::StyledPanel
                                                                  : QFrame::NoFrame);
        return list;
    }
    }
    return nullptr;
}

// Fills m_messages from the message tables. A command may have a button and a menu item, and both
// are connected to the same handler.
void CDialog::BindCommands() {
    m_messages = MessageBinding();
    BindMessageMap(m_messages, [this](int id) {
        std::vector<QObject*> sources;
        for (QObject* source :
             {static_cast<QObject*>(GetDlgItem(id)), static_cast<QObject*>(GetMenuItem(id))}) {
            if (source != nullptr) {
                sources.push_back(source);
            }
        }
        if (sources.empty()) {
            // A command with neither control nor menu item gets an action of its own, so that
            // SendCommand can still reach the handler. In a dialog without a Cancel button, this
            // is what makes Escape work.
            auto* action = new QAction(this);
            m_commandActions[id] = action;
            sources.push_back(action);
        }
        return sources;
    });
}

// Issues a command once, through the first source that can take it: the hidden action, then an
// enabled menu item, then an enabled button. Triggering one source is enough, since they share a
// handler. False means nothing was triggered.
bool CDialog::SendCommand(int id) {
    if (auto found = m_commandActions.find(id); found != m_commandActions.end()) {
        found->second->trigger();
        return true;
    }
    if (QAction* item = GetMenuItem(id); item != nullptr && item->isEnabled()) {
        item->trigger();
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (button == nullptr || !button->isEnabled()) {
        return false;
    }
    button->click();
    return true;
}

bool CDialog::SendSysCommand(int id, std::intptr_t param) {
    if (!m_messages.sysCommand) {
        return false;
    }
    // A handler should end the dialog with EndDialog and not call DestroyWindow, which would reset
    // m_messages while one of its functions is still running.
    m_messages.sysCommand(id, param);
    return true;
}

// Leaves icon as it was when no handler is bound.
bool CDialog::SendQueryDragIcon(QIcon& icon) {
    if (!m_messages.queryDragIcon) {
        return false;
    }
    icon = m_messages.queryDragIcon();
    return true;
}

void CDialog::paintEvent(QPaintEvent* event) {
    // A bound Paint row takes the place of QDialog's painting. The fallback serves while
    // m_messages is empty, before Create or after DestroyWindow.
    if (m_messages.paint) {
        m_messages.paint();
    } else {
        QDialog::paintEvent(event);
    }
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the keypad arrives with KeypadModifier set, so that bit is masked out. With
    // Shift, Ctrl or Alt held, the key goes on to QDialog.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        // Sent as a command so that a derived class's IDCANCEL row is honoured; QDialog would call
        // reject() by itself.
        SendCommand(IDCANCEL);
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter presses the focused button, else the default button; edit fields keep it.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                button->click();
                return;
            }
        }
        // Enter stops here even without a default button, so that QDialog does not act on it as
        // well.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialog::closeEvent(QCloseEvent* event) {
    // The close box is a system command; its handler ends the dialog through EndDialog.
    event->ignore();
    SendSysCommand(SC_CLOSE);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
    TrackSystemMenu(event->globalPos());
}

void CDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        OnWindowStateChanged();
    }
}

void CDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnWindowResized();
}

void CDialog::BuildMenuBar(const MenuTemplate& menu) {
    m_menuBar = new QMenuBar(this);
    // Inside the window, above the client area, even where the desktop offers a global menu.
    m_menuBar->setNativeMenuBar(false);
    for (const PopupTemplate& popupTemplate : menu.popups) {
        QMenu* popup = m_menuBar->addMenu(QString::fromUtf8(popupTemplate.text));
        for (const MenuItemTemplate& item : popupTemplate.items) {
            // An id of 0 marks a separator in the template, so no command can use that number.
            if (item.id == 0) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(QString::fromUtf8(item.text));
            // GetMenuItem finds an item by this number.
            action->setData(item.id);
            action->setCheckable(item.checkable);
            if (item.shortcut != nullptr) {
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            }
        }
    }
    // Measured once the titles are in, as the hint depends on them. Create adds this height to the
    // window's size and OnWindowResized starts the client area below it.
    m_menuHeight = m_menuBar->sizeHint().height();
}

// Searches the popups one level deep, which is as deep as BuildMenuBar goes. An item in a nested
// submenu would not be found.
QAction* CDialog::GetMenuItem(int id) const {
    if (m_menuBar == nullptr) {
        return nullptr;
    }
    for (QAction* title : m_menuBar->actions()) {
        if (title->menu() == nullptr) {
            continue;
        }
        for (QAction* action : title->menu()->actions()) {
            // A separator carries no data, which reads as 0, so it is skipped before the numbers
            // are compared.
            if (!action->isSeparator() && action->data().toInt() == id) {
                return action;
            }
        }
    }
    return nullptr;
}

// Adding half the divisor rounds to the nearest pixel. With a horizontal base of 7, 50 units give
// (350 + 2) / 4 = 88; with a vertical base of 16, 14 units give (224 + 4) / 8 = 28.
QRect CDialog::MapDialogRect(const QRect& units) const {
    auto x = [this](int v) {
        return (v * m_baseUnitX + kHorizontalUnitsPerChar / 2) / kHorizontalUnitsPerChar;
    };
    auto y = [this](int v) {
        return (v * m_baseUnitY + kVerticalUnitsPerChar / 2) / kVerticalUnitsPerChar;
    };
    return QRect(x(units.x()), y(units.y()), x(units.width()), y(units.height()));
}

void CDialog::AddStandardSystemMenu() {
    CMenu* menu = GetSystemMenu(false);
    for (auto [command, label] :
         {std::pair{SC_RESTORE, IDS_SYSMENU_RESTORE}, std::pair{SC_MOVE, IDS_SYSMENU_MOVE},
          std::pair{SC_SIZE, IDS_SYSMENU_SIZE}, std::pair{SC_MINIMIZE, IDS_SYSMENU_MINIMIZE},
          std::pair{SC_MAXIMIZE, IDS_SYSMENU_MAXIMIZE}}) {
        menu->AppendMenu(MF_STRING, command, AfxLoadString(label));
    }
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, SC_CLOSE, AfxLoadString(IDS_SYSMENU_CLOSE));
    // One connection on the menu serves all its entries, including those a derived dialog appends
    // later; the number in the action's data becomes the system command.
    connect(menu->Menu(), &QMenu::triggered, this,
            [this](QAction* action) { SendSysCommand(action->data().toInt()); });
    UpdateSystemMenu();
}

// Works the entries out afresh from the window's present state, which the window manager can
// change on its own. A maximised dialog without a sizing frame, for example, offers Restore and
// Close but not Move, Size or Maximize.
void CDialog::UpdateSystemMenu() {
    CMenu* menu = GetSystemMenu(false);
    if (menu == nullptr) {
        return;
    }
    const bool minimized = isMinimized();
    const bool maximized = isMaximized();
    // Without a sizing frame the user cannot size the window, but a maximise box still
    // maximises it.
    const bool sizable = (m_styles & style::ThickFrame) != 0;
    menu->EnableMenuItem(SC_RESTORE, minimized || maximized);
    menu->EnableMenuItem(SC_MOVE, !maximized);
    menu->EnableMenuItem(SC_SIZE, sizable && !minimized && !maximized);
    menu->EnableMenuItem(SC_MINIMIZE, (m_styles & style::MinimizeBox) != 0 && !minimized);
    menu->EnableMenuItem(SC_MAXIMIZE, (m_styles & style::MaximizeBox) != 0 && !maximized);
    menu->EnableMenuItem(SC_CLOSE, true);
}

void CDialog::TrackSystemMenu(const QPoint& globalPosition) {
    CMenu* menu = GetSystemMenu(false);
    if (menu == nullptr) {
        return;
    }
    UpdateSystemMenu();
    // popup() returns at once; the choice arrives later through the menu's triggered signal.
    menu->Menu()->popup(globalPosition);
}

// Can be null: without a parent when no window of the program is active, or when the parent has no
// widget.
QWidget* CDialog::Owner() const {
    return m_parent != nullptr ? m_parent->Widget() : QApplication::activeWindow();
}

// Blocks until the dialog ends and returns its result, or -1 when there is no template for it. A
// window already made by Create is used as it is, and it is destroyed in either case, so the next
// call builds a new one.
int CDialog::DoModal() {
    if (Widget() == nullptr && !Create()) {
        return -1;
    }
    PlaceOverOwner();
    setWindowModality(Qt::ApplicationModal);
    int result = exec();
    DestroyWindow();
    return result;
}

// Shows the dialog and returns at once; its result comes with QDialog's finished signal. The
// connection below is single-shot because the object can be opened again, and a lasting one would
// add another DestroyWindow for each opening.
bool CDialog::OpenModal() {
    if (Widget() == nullptr && !Create()) {
        return false;
    }
    PlaceOverOwner();
    // Has to be set before show(), as Qt ignores a change of modality on a visible window.
    setWindowModality(Qt::ApplicationModal);
    // Queued: the end may come from one of the actions the window's destruction deletes.
    connect(
        this, &QDialog::finished, this, [this] { DestroyWindow(); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    show();
    return true;
}

void CDialog::PlaceOverOwner() {
    // The owner is a transient parent, not a Qt parent: this object alone owns its window.
    QWidget* owner = Owner();
    if (owner == nullptr || owner == this) {
        return;
    }
    // Forces the native window into being; before that windowHandle() may be null and the
    // transient parent could not be set.
    winId();
    if (QWindow* handle = windowHandle()) {
        handle->setTransientParent(owner->window()->windowHandle());
    }
    // Centred over the owner, but kept on the owner's screen.
    QRect frame = owner->window()->frameGeometry();
    QPoint topLeft = frame.center() - QPoint(width() / 2, height() / 2);
    if (QScreen* screen = owner->window()->screen()) {
        QRect room = screen->availableGeometry();
        // std::clamp needs its upper limit to be no smaller than its lower. On a screen from 0 to
        // 1919, a window 2000 wide would give an upper limit of -81; std::max lifts it to 0 and
        // the window starts at the left edge.
        topLeft.setX(
            std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() - width())));
        topLeft.setY(
            std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(topLeft);
}

// done() hides the window, sets the result and emits finished. The controls live on until
// DestroyWindow, so a handler may still read them after this call.
void CDialog::EndDialog(int result) {
    if (Widget() != nullptr) {
        done(result);
    }
}

// False binds the control pointers and fills the dialog, true reads its data back. A
// MissingControl thrown by the exchange passes through to the caller.
bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return true;
}

// An override has to call this before it uses a control pointer bound in DoDataExchange.
bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    // The data is read back first, so that it is up to date when finished is emitted.
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(int id, std::intptr_t) {
    if (Widget() == nullptr) {
        return;
    }
    // The id is masked before it is compared, so a new case is reached only if its constant is
    // unchanged by SC_MASK.
    switch (id & SC_MASK) {
    case SC_CLOSE:
        OnCancel();
        break;
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_MAXIMIZE:
        if ((m_styles & style::MaximizeBox) != 0) {
            // A fixed-size window cannot grow; lift the limit while it is maximised.
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            showMaximized();
        }
        break;
    case SC_RESTORE:
        // The state change that follows leads to OnWindowStateChanged, which puts back the size
        // limit lifted for maximising.
        showNormal();
        break;
    case SC_MOVE:
        if (QWindow* window = windowHandle()) {
            // The window system carries out the drag from here on; sizing below works the same
            // way, from the bottom right corner.
            window->startSystemMove();
        }
        break;
    case SC_SIZE:
        if (QWindow* window = windowHandle()) {
            window->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        }
        break;
    default:
        break;
    }
}

void CDialog::OnWindowStateChanged() {
    // Back from maximised, a window without a sizing frame has its template size again.
    if (Widget() != nullptr && !isMaximized()) {
        KeepTemplateSize();
    }
}

void CDialog::OnWindowResized() {
    // Resize events can arrive before Create has made the client area and after DestroyWindow has
    // deleted it.
    if (m_client == nullptr) {
        return;
    }
    const QSize window = size();
    if (m_menuBar != nullptr) {
        m_menuBar->setGeometry(0, 0, window.width(), m_menuHeight);
    }
    m_client->setGeometry(0, m_menuHeight, window.width(), window.height() - m_menuHeight);
    if (m_layout != nullptr) {
        // The layout is given the client's size without the menu bar, the same measure MakeSizable
        // starts it with.
        m_layout->Apply(m_client->size());
    }
}

void CDialog::MakeSizable(const DialogTemplate& dialogTemplate) {
    // Without a layout nothing could follow a smaller window, so the template's size is then the
    // minimum.
    QSize minimum = m_normalSize;
    if (const DialogLayout* layout = dialogTemplate.layout) {
        const QSize menu(0, m_menuHeight);
        minimum = MapDialogRect(QRect(0, 0, layout->minCx, layout->minCy)).size() + menu;
        m_layout = std::make_unique<DynamicLayout>(m_normalSize - menu);
        for (const ControlAnchor& anchor : layout->anchors) {
            // Anchors for numbers the dialog has no control for are passed over.
            if (QWidget* control = GetDlgItem(anchor.id)) {
                m_layout->Add(control, anchor);
            }
        }
    }
    minimum = minimum.boundedTo(m_normalSize);
    setMinimumSize(minimum);

    // The screen it opens on, picked as QDialog picks it: the owner's, else the mouse's.
    QWidget* owner = Owner() != nullptr ? Owner()->window() : nullptr;
    // Without a parent, Owner() gives the active window, which may be this dialog itself.
    if (owner == this) {
        owner = nullptr;
    }
    QScreen* screen =
        owner != nullptr ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
    // screenAt() finds nothing when the pointer is outside every screen.
    if (screen == nullptr) {
        screen = this->screen();
    }
    const QMargins frame = ExpectedFrame(owner, m_baseUnitY);
    const QRect area = screen->availableGeometry();
    // The minimum is applied last and so wins. With 800 pixels of height and a frame of 48, a
    // dialog 900 high shrinks to 752, but to no less than 780 if that is its minimum.
    resize(m_normalSize.boundedTo(area.size().shrunkBy(frame)).expandedTo(minimum));
    OnWindowResized();
    // Centred with its frame. QDialog would centre it only once the window is made, when X11
    // has not told the frame yet, and a tall window's title bar then sat above the screen; a
    // position given before the window is made is the frame's.
    QRect outer(QPoint(0, 0), size().grownBy(frame));
    outer.moveCenter(area.center());
    // A window larger than the screen would be centred past its edges; this keeps the left border
    // and the title bar in view and lets the right and bottom run over.
    move(std::max(outer.left(), area.left()), std::max(outer.top(), area.top()));
}

void CDialog::KeepTemplateSize() {
    if ((m_styles & style::ThickFrame) == 0 && m_normalSize.isValid()) {
        // Sets the minimum and the maximum together, replacing the open maximum that SC_MAXIMIZE
        // left.
        setFixedSize(m_normalSize);
    }
}

// Undoes Create and returns the object to a state from which Create can run again. A second call
// does nothing. Pointers bound by DDX_Control are stale after this, until the next OnInitDialog
// binds them anew.
void CDialog::DestroyWindow() {
    if (Widget() == nullptr) {
        return;
    }
    hide();
    GetSystemMenu(true);
    SetWidget(nullptr);
    // The layout was given pointers to the controls, so it goes before they are deleted.
    m_layout.reset();
    m_messages = MessageBinding();
    // The actions and the shortcut are children of the dialog but not widgets, so the loop over
    // child widgets below would leave them behind.
    for (auto [id, action] : m_commandActions) {
        delete action;
    }
    m_commandActions.clear();
    delete m_systemMenuKey;
    m_systemMenuKey = nullptr;
    // Direct children only: deleting m_client deletes the controls inside it, and listing those
    // too would delete them twice. Children that are windows of their own are left alone.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isWindow()) {
            delete control;
        }
    }
    // Lifts the old limits, so that the next Create can resize freely before it sets new ones.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_client = nullptr;
    m_menuBar = nullptr;
    m_menuHeight = 0;
}
