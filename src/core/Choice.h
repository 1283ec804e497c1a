#pragma once

#include <QString>
#include <QVariant>

// One entry of a pick list: the text the user sees and the key stored when it
// is chosen (a category ID, an account number).
struct Choice {
    QString text;
    QVariant key;
};
