#include "dialog.h"

#include "dialogwindow.h"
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
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Dialog units: a quarter of the font's average character width, an eighth of its height.
constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerChar = 8;
constexpr int kIconControlSize = 32;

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

QString LabelName(const QString& text) {
    QString name = text;
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name.trimmed();
}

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
        bool sameRow = rect.top() <= label.bottom() && rect.bottom() >= label.top();
        int distance = rect.left() - label.right();
        if (sameRow && distance >= 0 && (best == nullptr || distance < bestDistance)) {
            best = field;
            bestDistance = distance;
        }
    }
    return best;
}

void ChainTabOrder(const std::vector<QWidget*>& order) {
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

// Screen readers name each field by the label beside it. A label whose text is wider in this
// font than its template allows grows away from its field instead of being cut.
void LabelFields(const std::vector<QLabel*>& labels, const std::vector<QWidget*>& fields) {
    for (QLabel* label : labels) {
        QWidget* field = FieldBesideLabel(label->geometry(), fields);
        QRect rect = label->geometry();
        const int wanted = label->sizeHint().width();
        if (wanted > rect.width()) {
            if (field != nullptr) {
                rect.setLeft(std::max(0, rect.right() + 1 - wanted));
            } else {
                rect.setWidth(wanted);
            }
            label->setGeometry(rect);
        }
        if (field != nullptr) {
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
    const int border = lineHeight / 2;
    return QMargins(border, lineHeight * 5 / 2, border, border);
}

} // namespace

CDialog::CDialog(int templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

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
    const DialogTemplate* dialogTemplate = AfxFindDialogTemplate(m_templateId);
    if (dialogTemplate == nullptr) {
        return false;
    }
    DestroyWindow();
    m_styles = dialogTemplate->styles;

    m_window = std::make_unique<DialogWindow>(this, FlagsFor(m_styles));
    SetWidget(m_window.get());
    SetHasSystemMenu((m_styles & style::SysMenu) != 0);
    m_window->setWindowTitle(QString::fromUtf8(dialogTemplate->caption));

    // The template's font stands for the desktop's dialog font: its family, the given size.
    QFont font = QApplication::font();
    font.setPointSize(dialogTemplate->pointSize);
    m_window->setFont(font);
    QFontMetrics metrics(font);
    int average = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseUnitX = (average / 26 + 1) / 2;
    m_baseUnitY = metrics.height();

    m_client = new QWidget(m_window.get());
    BuildControls(*dialogTemplate);
    if (const MenuTemplate* menu = AfxFindMenuTemplate(dialogTemplate->menu)) {
        BuildMenuBar(*menu);
    }
    m_normalSize = MapDialogRect(QRect(0, 0, dialogTemplate->cx, dialogTemplate->cy)).size() +
                   QSize(0, m_menuHeight);
    m_window->resize(m_normalSize);
    OnWindowResized();
    if ((m_styles & style::ThickFrame) != 0) {
        MakeSizable(*dialogTemplate);
    } else {
        KeepTemplateSize();
    }

    if ((m_styles & style::SysMenu) != 0) {
        AddStandardSystemMenu();
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), m_window.get());
        QObject::connect(shortcut, &QShortcut::activated, m_window.get(),
                         [this] { TrackSystemMenu(m_window->mapToGlobal(QPoint(0, 0))); });
    }

    OnInitDialog();
    return true;
}

void CDialog::BuildControls(const DialogTemplate& dialogTemplate) {
    std::vector<QWidget*> focusOrder;
    std::vector<QWidget*> fields;
    std::vector<QLabel*> labels;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control);
        QRect rect = MapDialogRect(QRect(control.x, control.y, control.cx, control.cy));
        if (control.kind == ControlKind::Icon) {
            rect.setSize(QSize(kIconControlSize, kIconControlSize));
        }
        widget->setGeometry(rect);
        if ((control.styles & style::TabStop) != 0) {
            widget->setFocusPolicy(Qt::StrongFocus);
            focusOrder.push_back(widget);
        } else if (control.kind != ControlKind::Static && control.kind != ControlKind::Icon) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.kind == ControlKind::Edit) {
            fields.push_back(widget);
        } else if (control.kind == ControlKind::Static) {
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
        if ((control.styles & (style::Multiline | style::ReadOnly)) ==
            (style::Multiline | style::ReadOnly)) {
            // Read-only panes show answers of any shape, one long line included.
            auto* view = new TextView(m_client);
            SetPaneFrame(view, control.styles);
            return view;
        }
        if ((control.styles & style::Multiline) != 0) {
            auto* pane = new EditPane(m_client);
            pane->setLineWrapMode(QPlainTextEdit::NoWrap);
            pane->setTabChangesFocus(true);
            SetPaneFrame(pane, control.styles);
            m_window->WatchPane(pane);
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
        const int id = control.id;
        QObject::connect(button, &QPushButton::clicked, m_window.get(),
                         [this, id] { SendCommand(id); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, m_client);
        const int id = control.id;
        QObject::connect(box, &QCheckBox::toggled, m_window.get(), [this, id] { SendCommand(id); });
        return box;
    }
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
    }
    return nullptr;
}

void CDialog::BuildMenuBar(const MenuTemplate& menu) {
    m_menuBar = new QMenuBar(m_window.get());
    // Inside the window, above the client area, even where the desktop offers a global menu.
    m_menuBar->setNativeMenuBar(false);
    for (const PopupTemplate& popupTemplate : menu.popups) {
        QMenu* popup = m_menuBar->addMenu(QString::fromUtf8(popupTemplate.text));
        for (const MenuItemTemplate& item : popupTemplate.items) {
            if (item.id == 0) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(QString::fromUtf8(item.text));
            action->setData(item.id);
            action->setCheckable(item.checkable);
            if (item.shortcut != nullptr) {
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            }
            const int id = item.id;
            QObject::connect(action, &QAction::triggered, m_window.get(),
                             [this, id] { SendCommand(id); });
        }
    }
    m_menuHeight = m_menuBar->sizeHint().height();
}

void CDialog::SendCommand(int id) {
    MsgCall call{Msg::Command, id};
    Dispatch(call);
}

QAction* CDialog::GetMenuItem(int id) const {
    if (m_menuBar == nullptr) {
        return nullptr;
    }
    for (QAction* title : m_menuBar->actions()) {
        if (title->menu() == nullptr) {
            continue;
        }
        for (QAction* action : title->menu()->actions()) {
            if (!action->isSeparator() && action->data().toInt() == id) {
                return action;
            }
        }
    }
    return nullptr;
}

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
    menu->AppendMenu(MF_STRING, SC_RESTORE, "이전 크기로(&R)");
    menu->AppendMenu(MF_STRING, SC_MOVE, "이동(&M)");
    menu->AppendMenu(MF_STRING, SC_SIZE, "크기 조정(&S)");
    menu->AppendMenu(MF_STRING, SC_MINIMIZE, "최소화(&N)");
    menu->AppendMenu(MF_STRING, SC_MAXIMIZE, "최대화(&X)");
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, SC_CLOSE, "닫기(&C)\tAlt+F4");
    QObject::connect(menu->Menu(), &QMenu::triggered, m_window.get(), [this](QAction* action) {
        MsgCall call{Msg::SysCommand, action->data().toInt()};
        Dispatch(call);
    });
    UpdateSystemMenu();
}

void CDialog::UpdateSystemMenu() {
    CMenu* menu = GetSystemMenu(false);
    if (menu == nullptr) {
        return;
    }
    const bool minimized = m_window->isMinimized();
    const bool maximized = m_window->isMaximized();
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
    menu->Menu()->popup(globalPosition);
}

QWidget* CDialog::Owner() const {
    return m_parent != nullptr ? m_parent->Widget() : QApplication::activeWindow();
}

int CDialog::DoModal() {
    if (m_window == nullptr && !Create()) {
        return -1;
    }
    // The owner is a transient parent, not a Qt parent: this object alone owns its window.
    QWidget* owner = Owner();
    if (owner != nullptr && owner != m_window.get()) {
        m_window->winId();
        if (QWindow* handle = m_window->windowHandle()) {
            handle->setTransientParent(owner->window()->windowHandle());
        }
        // Centred over the owner, but kept on the owner's screen.
        QRect frame = owner->window()->frameGeometry();
        QPoint topLeft = frame.center() - QPoint(m_window->width() / 2, m_window->height() / 2);
        if (QScreen* screen = owner->window()->screen()) {
            QRect room = screen->availableGeometry();
            topLeft.setX(std::clamp(topLeft.x(), room.left(),
                                    std::max(room.left(), room.right() - m_window->width())));
            topLeft.setY(std::clamp(topLeft.y(), room.top(),
                                    std::max(room.top(), room.bottom() - m_window->height())));
        }
        m_window->move(topLeft);
    }
    m_window->setWindowModality(Qt::ApplicationModal);
    int result = m_window->exec();
    DestroyWindow();
    return result;
}

void CDialog::EndDialog(int result) {
    if (m_window != nullptr) {
        m_window->done(result);
    }
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return true;
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(int id, std::intptr_t) {
    if (m_window == nullptr) {
        return;
    }
    switch (id & SC_MASK) {
    case SC_CLOSE:
        OnCancel();
        break;
    case SC_MINIMIZE:
        m_window->showMinimized();
        break;
    case SC_MAXIMIZE:
        if ((m_styles & style::MaximizeBox) != 0) {
            // A fixed-size window cannot grow; lift the limit while it is maximised.
            m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_window->showMaximized();
        }
        break;
    case SC_RESTORE:
        m_window->showNormal();
        break;
    case SC_MOVE:
        if (QWindow* window = m_window->windowHandle()) {
            window->startSystemMove();
        }
        break;
    case SC_SIZE:
        if (QWindow* window = m_window->windowHandle()) {
            window->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        }
        break;
    default:
        break;
    }
}

void CDialog::OnWindowStateChanged() {
    // Back from maximised, a window without a sizing frame has its template size again.
    if (m_window != nullptr && !m_window->isMaximized()) {
        KeepTemplateSize();
    }
}

void CDialog::OnWindowResized() {
    const QSize size = m_window->size();
    if (m_menuBar != nullptr) {
        m_menuBar->setGeometry(0, 0, size.width(), m_menuHeight);
    }
    m_client->setGeometry(0, m_menuHeight, size.width(), size.height() - m_menuHeight);
    if (m_layout != nullptr) {
        m_layout->Apply(m_client->size());
    }
}

void CDialog::MakeSizable(const DialogTemplate& dialogTemplate) {
    QSize minimum = m_normalSize;
    if (const DialogLayout* layout = dialogTemplate.layout) {
        const QSize menu(0, m_menuHeight);
        minimum = MapDialogRect(QRect(0, 0, layout->minCx, layout->minCy)).size() + menu;
        m_layout = std::make_unique<DynamicLayout>(m_normalSize - menu);
        for (const ControlAnchor& anchor : layout->anchors) {
            if (QWidget* control = GetDlgItem(anchor.id)) {
                m_layout->Add(control, anchor);
            }
        }
    }
    minimum = minimum.boundedTo(m_normalSize);
    m_window->setMinimumSize(minimum);

    // The screen it opens on, picked as QDialog picks it: the owner's, else the mouse's.
    QWidget* owner = Owner() != nullptr ? Owner()->window() : nullptr;
    if (owner == m_window.get()) {
        owner = nullptr;
    }
    QScreen* screen =
        owner != nullptr ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = m_window->screen();
    }
    const QMargins frame = ExpectedFrame(owner, m_baseUnitY);
    const QRect area = screen->availableGeometry();
    m_window->resize(m_normalSize.boundedTo(area.size().shrunkBy(frame)).expandedTo(minimum));
    OnWindowResized();
    // Centred with its frame. QDialog would centre it only once the window is made, when X11
    // has not told the frame yet, and a tall window's title bar then sat above the screen; a
    // position given before the window is made is the frame's.
    QRect outer(QPoint(0, 0), m_window->size().grownBy(frame));
    outer.moveCenter(area.center());
    m_window->move(std::max(outer.left(), area.left()), std::max(outer.top(), area.top()));
}

void CDialog::KeepTemplateSize() {
    if ((m_styles & style::ThickFrame) == 0 && m_normalSize.isValid()) {
        m_window->setFixedSize(m_normalSize);
    }
}

void CDialog::DestroyWindow() {
    GetSystemMenu(true);
    SetWidget(nullptr);
    m_layout.reset();
    m_client = nullptr;
    m_menuBar = nullptr;
    m_menuHeight = 0;
    m_window.reset();
}
