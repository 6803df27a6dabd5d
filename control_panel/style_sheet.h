#pragma once

// The control bar's dark, compact look. The frame sets it on itself and then on the bar. Every
// rule is scoped to the bar, so that widgets Qt draws for the frame, such as its own
// folder chooser, keep the platform's look. The labels' size is in points, so that it follows
// the desktop's font resolution as the other widgets' text does (8.25 pt is 11 px at 96 dpi).
// The size list's arrow has no button of its own (the list draws the bare arrow, see
// SizeList), and its rows' own rules give the selection its blue on every platform.
inline constexpr const char *STYLE_SHEET = R"(
QFrame#controlPanel {
    background: #191c22;
    border: 1px solid #7d8794;
    border-radius: 8px;
    color: #f4f6f8;
}
QFrame#controlPanel QLabel {
    color: #f4f6f8;
    font-size: 8.25pt;
}
QFrame#controlPanel QLabel#notification {
    color: #76db9b;
    font-weight: 600;
}
QFrame#controlPanel QLabel#notification[error="true"] {
    color: #ff9b9b;
}
QFrame#controlPanel QPushButton {
    color: #ffffff;
    background: #454d59;
    border: 1px solid #737d8b;
    border-radius: 4px;
    padding: 4px 7px;
}
QFrame#controlPanel QPushButton:hover {
    background: #596373;
}
QFrame#controlPanel QPushButton:pressed {
    background: #353b44;
}
QFrame#controlPanel QPushButton#saveButton {
    background: #1769aa;
    border-color: #58a9e8;
    font-weight: 700;
}
QFrame#controlPanel QLineEdit {
    color: #ffffff;
    background: #15181d;
    border: 1px solid #8b95a3;
    border-radius: 3px;
    padding: 4px;
    selection-background-color: #287fc1;
}
QFrame#controlPanel QComboBox {
    color: #ffffff;
    background: #303640;
    border: 1px solid #7a8492;
    border-radius: 4px;
    padding: 4px 7px;
    min-height: 20px;
}
QFrame#controlPanel QComboBox::drop-down {
    border: none;
    width: 16px;
}
QFrame#controlPanel QComboBox QFrame {
    background: #303640;
    border: 1px solid #7a8492;
}
QFrame#controlPanel QComboBox QAbstractItemView {
    color: #ffffff;
    background: #303640;
    border: none;
    outline: none;
    selection-background-color: #1769aa;
}
QFrame#controlPanel QComboBox QAbstractItemView::item {
    padding: 4px 7px;
    border: none;
}
QFrame#controlPanel QComboBox QAbstractItemView::item:selected {
    color: #ffffff;
    background: #1769aa;
}
)";
