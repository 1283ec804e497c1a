#pragma once

#include "TfrmCSVMapping.h"

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `drive` on the CSV mapping window once it shows modally, as a user
// would act on it.
inline void whenMappingShows(const std::function<void(TfrmCSVMapping*)>& drive) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        auto* w = qobject_cast<TfrmCSVMapping*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        drive(w);
    });
    timer->start();
}
