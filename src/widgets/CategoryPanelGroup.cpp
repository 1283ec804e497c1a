/*
 * Builds a scrolling column of collapsible button groups. Each CategoryPanel stacks a checkable
 * header tool button over a body widget, and the body's vertical layout holds full-width push
 * buttons. Toggling the header hides or shows the body and flips the arrow. CategoryPanelGroup
 * places its panels in one inner widget inside the scroll area, ahead of a trailing stretch that
 * keeps them packed at the top. Both classes work out a least width from the widest header or
 * button size hint plus margins, and the group adds its frame and a scroll bar's width.
 */
#include "CategoryPanelGroup.h"

#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

CategoryPanel::CategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setMinimumHeight(28);
    m_header->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: white; background: #5b4a8b;"
                                           " border: 1px solid #3f3166; padding: 3px; text-align: left; }"));
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(4, 4, 4, 4);
    m_bodyLayout->setSpacing(3);
    layout->addWidget(m_body);
    // The header starts checked, so checked means expanded; the lambda inverts that for
    // setCollapsed.
    connect(m_header, &QToolButton::toggled, this, [this](bool expanded) { setCollapsed(!expanded); });
}

QPushButton* CategoryPanel::addButton(const QString& caption, const QString& objectName) {
    auto* b = new QPushButton(caption, m_body);
    b->setObjectName(objectName);
    b->setMinimumHeight(30);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this, a focused button inside a dialog can become the default button and take the
    // Enter key.
    b->setAutoDefault(false);
    m_bodyLayout->addWidget(b);
    return b;
}

int CategoryPanel::leastWidth() const {
    int widest = m_header->sizeHint().width();
    const QMargins margins = m_bodyLayout->contentsMargins();
    // Only buttons parented straight to the body are measured, which is where addButton puts them.
    for (const QPushButton* b : m_body->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        widest = std::max(widest, b->sizeHint().width() + margins.left() + margins.right());
    return widest;
}

QString CategoryPanel::caption() const {
    return m_header->text();
}

bool CategoryPanel::isCollapsed() const {
    // isVisibleTo(this) reads the body's own hidden flag relative to the panel, so the answer is
    // right even before the window is shown, when isVisible would say false for every panel.
    return !m_body->isVisibleTo(const_cast<CategoryPanel*>(this));
}

void CategoryPanel::setCollapsed(bool collapsed) {
    m_body->setVisible(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // When called from toggled the header already agrees. When called directly, the header is
    // synced with its signals blocked, so toggled does not call setCollapsed a second time.
    if (m_header->isChecked() == collapsed) {
        const QSignalBlocker block(m_header);
        m_header->setChecked(!collapsed);
    }
}

CategoryPanelGroup::CategoryPanelGroup(QWidget* parent) : QScrollArea(parent) {
    auto* inner = new QWidget(this);
    m_layout = new QVBoxLayout(inner);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // The stretch stays the last layout item, and every panel is inserted before it.
    m_layout->addStretch(1);
    setWidget(inner);
    // A resizable widget follows the viewport's width, so the panels' Expanding buttons fill it.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

CategoryPanel* CategoryPanelGroup::addPanel(const QString& caption) {
    auto* panel = new CategoryPanel(caption, widget());
    // count() - 1 is the stretch's slot: with two panels the count is 3, and the new panel goes in
    // at 2, just above the stretch.
    m_layout->insertWidget(m_layout->count() - 1, panel);
    m_panels << panel;
    return panel;
}

void CategoryPanelGroup::collapseAll() {
    for (auto* p : m_panels)
        p->setCollapsed(true);
}

int CategoryPanelGroup::leastWidth() const {
    int widest = 0;
    for (const CategoryPanel* p : m_panels)
        widest = std::max(widest, p->leastWidth());
    const QMargins margins = m_layout->contentsMargins();
    // The scroll bar's extent is always added, because expanding a panel can bring a vertical
    // scroll bar that would otherwise narrow the captions.
    return widest + margins.left() + margins.right() + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}
