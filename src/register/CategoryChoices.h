#pragma once

#include "Choice.h"

#include <QStringList>

class TableView;

// Lists offered by drop-downs over the category tables, read from the views
// in their current order. A row being inserted is not offered.
namespace CategoryChoices {

// (`textField`, `keyField`) of every stored row with a key; duplicates kept,
// rows without a text skipped.
QList<Choice> described(TableView* view, const QString& textField, const QString& keyField);
// `field` of every stored row, duplicates kept, empty values skipped.
QStringList values(TableView* view, const QString& field);

} // namespace CategoryChoices
