// The views' idle work run from the event loop: the kit's background step
// (a placed stamp's image loaded and drawn, a stamp outline the pointer left
// taken away), at once while the kit reports more, else every 100 ms.
#pragma once

class QObject;

namespace viewerui {

// Runs the idle work for as long as `owner` lives.
void startIdleWork(QObject* owner);

}  // namespace viewerui
