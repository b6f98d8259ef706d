#include "panefont.h"

#include "panesetting.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

#include <optional>

namespace {

class FixedFontFollower : public QObject {
public:
    explicit FixedFontFollower(QWidget& pane) : QObject(&pane), m_pane(pane) {
        connect(&PaneSetting::FixedFont(), &PaneSetting::Changed, this,
                [this](bool fixed) { Apply(fixed); });
        if (PaneSetting::FixedFont().On()) {
            Apply(true);
        }
    }

private:
    void Apply(bool fixed) {
        if (!fixed) {
            m_pane.setFont(m_ownFont.value_or(QFont()));
            return;
        }
        // A pane that inherits its font gets only the family set, so that its size still
        // comes from the window, as before.
        m_ownFont.reset();
        if (m_pane.testAttribute(Qt::WA_SetFont)) {
            m_ownFont = m_pane.font();
        }
        const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QFont font = m_ownFont.value_or(QFont());
        // The family the desktop's name stands for: given an alias such as "monospace", Qt
        // picks a font per script, and the digits and brackets after Hangul come out in the
        // Hangul font, narrower than the rest and than the view measures them.
        font.setFamily(QFontInfo(desktop).family());
        // Where that family is missing, the font matcher still picks a fixed-width one.
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        m_pane.setFont(font);
    }

    QWidget& m_pane;
    std::optional<QFont> m_ownFont;
};

} // namespace

void FollowFixedFontSetting(QWidget& pane) {
    new FixedFontFollower(pane);
}
