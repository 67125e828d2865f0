#pragma once

// The tooltip texts of the tempo toolbox's marks: a static of the panel.

#include "app/mainwindow/MVTempoToolboxPanel.h"
