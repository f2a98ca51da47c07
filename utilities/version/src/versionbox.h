// The version box: one product's name, version text and report text, and a
// button that closes it. Presents a VersionReport; reads nothing itself.
#pragma once

#include <QDialog>

#include "ulvver/product.h"

namespace ulvver {

class VersionBox : public QDialog {
public:
    explicit VersionBox(const VersionReport& report, QWidget* parent = nullptr);
};

}  // namespace ulvver
