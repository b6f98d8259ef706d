// What the text panes' context menus hold below their own editing items: the program-wide
// settings, then the items the program gave the pane with QWidget::addAction. Actions with a
// Qt::WidgetShortcut take their keys while the pane has focus.
#pragma once

class QMenu;
class QWidget;

void AddPaneItems(QMenu& menu, const QWidget& pane);
