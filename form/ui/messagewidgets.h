// The two message-option pages of the options sheet: CFaxOptPropSheet1
// (dialog 105: cover page with its history, resolution, signature) and
// CFaxOptPropSheet2 (dialog 106: billing code, priority, scheduled sending).
#pragma once

#include "optionsheet.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace bxformui {

class CFaxOptPropSheet1 : public COptionPage {
    Q_OBJECT
public:
    CFaxOptPropSheet1(bxform::CFormCore& core, const SignatureEditor* editor, QWidget* parent = nullptr);
    bool OnApply() override;
    // Shows or hides the cover-page group together.
    void ShowCoverControls(bool show);
    // The page's copy of the signature.
    const std::u16string& signature() const { return signature_; }

private:
    bool onlineMode() const { return core_.data.onlineService != 0; }
    void FillCoverList(bool checkBoxUpdate);
    void RefreshOnlineList(bool checkBoxUpdate);
    void OnUseCover();
    void OnUseSignature();
    void OnEditSignature();

    bxform::CFormCore& core_;
    const SignatureEditor* editor_;
    std::u16string signature_;
    QGroupBox* coverGroup_;
    QCheckBox* useCover_;
    QComboBox* cover_;
    QLabel* onlineLabel_;
    QComboBox* resolution_;
    QCheckBox* useSignature_;
    QPushButton* editSignature_;
};

class CFaxOptPropSheet2 : public COptionPage {
    Q_OBJECT
public:
    explicit CFaxOptPropSheet2(bxform::CFormCore& core, QWidget* parent = nullptr);
    bool OnApply() override;

private:
    void enableSchedule();

    bxform::CFormCore& core_;
    bool dateAllowed_ = false;
    QLineEdit* billing_;
    QComboBox* priority_;
    QCheckBox* schedule_;
    QTimeEdit* time_;
    QCheckBox* haveDate_;  // the date picker's "no date" box
    QDateEdit* date_;
    QLabel* dateLabel_;
};

}  // namespace bxformui
