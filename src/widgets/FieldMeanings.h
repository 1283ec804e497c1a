#pragma once

#include <QString>

class TableViewModel;

// Plain meanings of the stored field names that some grids show as their
// column titles (AccName, RmDateIndicator, CrPayee ...), for tool tips.
QString fieldMeaning(const QString& field);

// Gives every column of `model` whose title is its field name the field's
// plain meaning as the heading's tool tip.
void addFieldMeaningTips(TableViewModel* model);
