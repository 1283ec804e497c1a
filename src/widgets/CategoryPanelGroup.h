#pragma once

#include <QScrollArea>

class QPushButton;
class QToolButton;
class QVBoxLayout;

// One collapsible group of full-width command buttons under a header.
class CategoryPanel : public QWidget {
    Q_OBJECT
public:
    CategoryPanel(const QString& caption, QWidget* parent = nullptr);
    QPushButton* addButton(const QString& caption, const QString& objectName = QString());
    QString caption() const;
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);
    QToolButton* header() const { return m_header; }
    // The least width that shows the header and every button caption whole,
    // expanded or not.
    int leastWidth() const;

private:
    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
};

// A vertical stack of collapsible command groups.
class CategoryPanelGroup : public QScrollArea {
    Q_OBJECT
public:
    explicit CategoryPanelGroup(QWidget* parent = nullptr);
    CategoryPanel* addPanel(const QString& caption);
    const QList<CategoryPanel*>& panels() const { return m_panels; }
    void collapseAll();
    // The least width that shows every caption whole, with room for the
    // scroll bar that expanded groups may bring.
    int leastWidth() const;

private:
    QVBoxLayout* m_layout;
    QList<CategoryPanel*> m_panels;
};
