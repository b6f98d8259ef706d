/*
 * Covers a text pane with a HexView and swaps the two as the hex setting changes. A HexFace, a
 * child of the pane, follows the setting and the pane's resizes; HexFaceOf finds an existing view
 * among the pane's direct children, so a pane gets one face however often it is called.
 */
#include "hexface.h"

#include "hexview.h"
#include "panesetting.h"
#include "textview.h"

#include <QEvent>

namespace {

class HexFace : public QObject {
public:
    explicit HexFace(TextView& pane) : QObject(&pane), m_pane(pane), m_view(new HexView(pane)) {
        PaneSetting& hex = PaneSetting::Hex();
        if (!hex.Label().isEmpty()) {
            pane.addAction(hex.MakeToggle(&pane));
        }
        connect(&hex, &PaneSetting::Changed, this, [this](bool on) { Apply(on); });
        pane.installEventFilter(this);
        Apply(hex.On());
    }

    HexView& View() const { return *m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_pane && event->type() == QEvent::Resize) {
            m_view->setGeometry(m_pane.rect());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Apply(bool on) {
        // Read before either widget is shown or hidden, since hiding the one with the focus moves
        // it; setFocus() below then goes through the new proxy.
        const bool focused = m_pane.hasFocus() || m_view->hasFocus();
        m_view->setGeometry(m_pane.rect());
        m_view->setVisible(on);
        // Qt would still paint the covered text under every paint of the hex view.
        m_pane.viewport()->setVisible(!on);
        m_pane.setFocusProxy(on ? m_view : nullptr);
        m_pane.HoldText(on);
        if (focused) {
            m_pane.setFocus();
        }
    }

    TextView& m_pane;
    HexView* m_view; // owned by the pane
};

} // namespace

HexView& HexFaceOf(TextView& pane) {
    if (auto* view = pane.findChild<HexView*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *view;
    }
    auto* face = new HexFace(pane);
    return face->View();
}
