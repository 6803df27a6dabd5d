#pragma once

// The control bar's dark, compact look. The frame sets it on itself and then on the bar, so it
// also reaches widgets the toolkit draws for the frame, such as its own folder chooser.
inline constexpr const char *STYLE_SHEET = R"(
QFrame#controlPanel {
    background: #191c22;
    border: 1px solid #7d8794;
    border-radius: 8px;
    color: #f4f6f8;
}
QLabel {
    color: #f4f6f8;
    font-size: 11px;
}
QLabel#notification {
    color: #76db9b;
    font-weight: 600;
}
QLabel#notification[error="true"] {
    color: #ff9b9b;
}
QPushButton {
    color: #ffffff;
    background: #454d59;
    border: 1px solid #737d8b;
    border-radius: 4px;
    padding: 4px 7px;
}
QPushButton:hover {
    background: #596373;
}
QPushButton:pressed {
    background: #353b44;
}
QPushButton#saveButton {
    background: #1769aa;
    border-color: #58a9e8;
    font-weight: 700;
}
QLineEdit {
    color: #ffffff;
    background: #15181d;
    border: 1px solid #8b95a3;
    border-radius: 3px;
    padding: 4px;
    selection-background-color: #287fc1;
}
QComboBox {
    color: #ffffff;
    background: #303640;
    border: 1px solid #7a8492;
    border-radius: 4px;
    padding: 4px 7px;
    min-height: 20px;
}
QComboBox QAbstractItemView {
    color: #ffffff;
    background: #303640;
    selection-background-color: #1769aa;
}
)";
