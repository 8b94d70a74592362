#include "platform/Accessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/HeldKeys.h"
#include "platform/Observer.h"
#include "platform/ScreenReader.h"
#include "platform/StdCtrls.h"

namespace accessibility {
namespace {

// A mouse click on the control's centre would reach it now: it is shown (so
// its screen is the one on top), enabled, not shut off by a modal box, and
// nothing lies over that point.
bool Reachable(const QWidget* widget) {
  if (!widget->isVisible() || !widget->isEnabled()) return false;
  const QWidget* window = widget->window();
  if (QWidget* modal = QApplication::activeModalWidget())
    if (modal != window && !modal->isAncestorOf(widget)) return false;
  const QWidget* hit = window->childAt(widget->mapTo(window, widget->rect().center()));
  return hit == widget || widget->isAncestorOf(hit);
}

// A press runs once the assistive technology's request has been answered (its
// handler may open a modal box, which must not hold up the reply), and only if
// the control can still be reached then: two presses in a row on an answer
// box that hides itself count once, as two clicks would.
void PressLater(QWidget* widget, std::function<void()> press) {
  QTimer::singleShot(0, widget, [widget, press = std::move(press)] {
    if (Reachable(widget)) press();
  });
}

// The accessible mode: asked for at start, or a screen reader runs (as the
// session's accessibility bus says, read once the first screen is up and
// followed from then on).
bool modeRequested = false;
bool readerRunning = false;
bool readerFollowed = false;

// The display's own pixels of a rectangle in the program's (scaled) ones.
// The screens fill one display, whose top-left is the origin of both.
QRect ToDisplay(const QWidget* widget, const QRect& r) {
  const qreal ratio = widget->devicePixelRatioF();
  if (ratio == 1.0) return r;
  const int left = int(std::lround(r.left() * ratio));
  const int top = int(std::lround(r.top() * ratio));
  const int right = int(std::lround((r.right() + 1) * ratio));
  const int bottom = int(std::lround((r.bottom() + 1) * ratio));
  return QRect(left, top, right - left, bottom - top);
}
QPoint FromDisplay(const QWidget* widget, const QPoint& p) {
  const qreal ratio = widget->devicePixelRatioF();
  return ratio == 1.0 ? p : QPoint(int(std::floor(p.x() / ratio)), int(std::floor(p.y() / ratio)));
}
QRect GlobalRect(const QWidget* widget) {
  return ToDisplay(widget, QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

QRect Bounds(const TControl* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); }

bool IsClip(const TControl* control) { return dynamic_cast<const TAnimate*>(control) != nullptr; }

// A picture box or label lies wholly beneath an opaque control drawn over it
// (a label drawn later over the same place, a windowed control).
bool Covered(const QWidget* widget) {
  const QWidget* page = widget->parentWidget();
  if (!page) return false;
  const QRect own = widget->geometry();
  const QObjectList& siblings = page->children();  // bottom to top
  bool above = false;
  for (QObject* o : siblings) {
    if (o == widget) {
      above = true;
      continue;
    }
    if (!above || !o->isWidgetType()) continue;
    auto* other = static_cast<QWidget*>(o);
    if (other->isHidden() || !other->geometry().contains(own)) continue;
    TControl* control = TControl::FromWidget(other);
    if (!control || IsClip(control)) continue;
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      if (!label->Transparent()) return true;
    } else if (!dynamic_cast<TImage*>(control)) {
      return true;
    }
  }
  return false;
}

// Whether a student could see the widget now: shown on the screen on top,
// at least partly within the screen, not covered.
bool Seen(const QWidget* widget) {
  if (!widget->isVisible()) return false;
  const QWidget* page = widget->parentWidget();
  if (page && !page->rect().intersects(widget->geometry())) return false;
  return !Covered(widget);
}

// The language of a control's text as a tag: its own, else the program's
// (German); a question or statement takes the language of its answers
// (LanguageOf, below, knows the groups).
QString LanguageOf(const TControl* control);

// A text as handed to a screen reader: the items' acute accent as an
// apostrophe ("That´s" read as "That's", not as an accent); the screens show
// it as it is.
QString Spoken(QString text, const QString& language) {
  if (language == QLatin1String("en")) text.replace(QChar(0x00B4), QLatin1Char('\''));
  return text;
}

// A text attribute run: the whole text in its language.
QString LanguageAttributes(const QString& language, int length, int* startOffset, int* endOffset) {
  *startOffset = 0;
  *endOffset = length;
  return QStringLiteral("language:%1;").arg(language);
}

// Every control's object reads its state from the control that owns the
// widget, so it needs no updating of its own.
class ControlAccessible : public QAccessibleWidget {
 public:
  ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = widget()->isHidden();
    s.offscreen = !Seen(widget());
    return s;
  }
  QRect rect() const override { return widget()->isVisible() ? GlobalRect(widget()) : QRect(); }
  QAccessibleInterface* parent() const override;

 protected:
  TControl* Control() const { return TControl::FromWidget(widget()); }
};

// A label: static text, or with an OnClick handler a push button.
class LabelAccessible : public ControlAccessible, public QAccessibleTextInterface {
 public:
  explicit LabelAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::StaticText) {}

  QAccessible::Role role() const override { return Clickable() ? QAccessible::Button : QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s = ControlAccessible::state();
    if (AccessibleMode() && Clickable()) s.focusable = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }

  // An answer tells where it stands among its question's ("1 von 4").
  QString text(QAccessible::Text t) const override;
  QStringList actionNames() const override {
    if (Clickable() && Reachable(widget())) return {pressAction()};
    return {};
  }
  void doAction(const QString& action) override {
    if (action != pressAction() || !Clickable()) return;
    TLabel* label = Label();
    PressLater(widget(), [label] {
      AnswerClicked(label);
      label->DispatchClick();
    });
  }

  // The caption as read-only text without selection or cursor. Characters
  // are placed on one line (a word-wrapped caption as if it did not wrap).
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString caption = Spoken(Caption(), LanguageOf(Label()));
    startOffset = std::clamp(startOffset, 0, int(caption.size()));
    endOffset = std::clamp(endOffset < 0 ? int(caption.size()) : endOffset, startOffset, int(caption.size()));
    return caption.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(Caption().size()); }
  QRect characterRect(int offset) const override {
    QRect r = LocalCharacterRect(offset);
    return r.isNull() ? r : ToDisplay(widget(), QRect(widget()->mapToGlobal(r.topLeft()), r.size()));
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = widget()->mapFromGlobal(FromDisplay(widget(), point));
    for (int i = 0; i < characterCount(); ++i)
      if (LocalCharacterRect(i).contains(local)) return i;
    return -1;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    return LanguageAttributes(LanguageOf(Label()), characterCount(), startOffset, endOffset);
  }

 private:
  TLabel* Label() const { return static_cast<TLabel*>(Control()); }
  const QString& Caption() const { return Label()->Caption(); }
  bool Clickable() const { return static_cast<bool>(Label()->OnClick); }
  QRect LocalCharacterRect(int offset) const {
    const QString& caption = Caption();
    if (offset < 0 || offset >= caption.size()) return {};
    const QFontMetrics metrics(widget()->font());
    const int free = widget()->width() - metrics.horizontalAdvance(caption);
    int x = 0;
    if (Label()->Alignment() == taRightJustify) x = free;
    else if (Label()->Alignment() == taCenter) x = free / 2;
    x += metrics.horizontalAdvance(caption.left(offset));
    return {x, 0, metrics.horizontalAdvance(caption.at(offset)), metrics.height()};
  }
};

// Set on a button's widget that appeared on its screen while on top.
constexpr const char* kAppeared = "einstufungAppeared";
// The texts a screen shows (PageAccessible, below), for a button that
// appeared with them.
QString AppearedWith(const QWidget* button);

// A push button: its caption; "press" clicks it as the mouse does.
class ButtonAccessible : public ControlAccessible {
 public:
  explicit ButtonAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<TButton*>(Control())->Caption();
    // A button that appeared on a screen without answers (after a wait) is
    // described by what the screen shows now: the texts that appeared with
    // it are read as it takes the focus.
    if (t == QAccessible::Description && widget()->property(kAppeared).toBool()) return AppearedWith(widget());
    return ControlAccessible::text(t);
  }
  QStringList actionNames() const override {
    if (!Reachable(widget())) return {};
    return QStringList{pressAction()} + ControlAccessible::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) {
      if (Reachable(widget())) ControlAccessible::doAction(action);
      return;
    }
    auto* button = static_cast<QPushButton*>(widget());
    PressLater(button, [button] { button->click(); });
  }
};

// A picture box: an image with a neutral name, since a picture question asks
// for the very word its file is named after. A clip, or a picture box with no
// picture, is decoration: invisible to assistive technology.
class PictureAccessible : public ControlAccessible, public QAccessibleImageInterface {
 public:
  explicit PictureAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Decorative() ? QString() : QStringLiteral("Bild zur Frage");
    if (t == QAccessible::Description) return {};
    return ControlAccessible::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = ControlAccessible::state();
    if (Decorative()) s.invisible = s.offscreen = true;
    return s;
  }
  QStringList actionNames() const override { return {}; }
  void doAction(const QString&) override {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ImageInterface) return static_cast<QAccessibleImageInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }

  QString imageDescription() const override { return text(QAccessible::Name); }
  QSize imageSize() const override { return GlobalRect(widget()).size(); }
  QPoint imagePosition() const override { return GlobalRect(widget()).topLeft(); }

 private:
  bool Decorative() const {
    auto* image = dynamic_cast<TImage*>(Control());
    return !image || image->Picture()->Empty();
  }
};

// ------------------------------------------------------------ text boxes

// The text of an edit box or memo as read by assistive technology: its text
// as value and text, its cursor and selection, its characters' places in the
// display's pixels; editable unless the box is read-only. Read and changed
// through the widget, so it is always in step with what is shown.
class TextBoxAccessible : public ControlAccessible,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  using ControlAccessible::ControlAccessible;

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Spoken(All(), Language());
    // Instructions in a box (a memo the student is not asked to read line by
    // line: one that is not read-only) are described by their whole text, so
    // that a screen reader reads all of them as the focus comes to the box.
    if (t == QAccessible::Description && MultiLine() && !ReadOnly()) return All().simplified();
    return ControlAccessible::text(t);
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) return ControlAccessible::setText(t, text);
    if (!ReadOnly()) SetAll(text);
  }
  QAccessible::State state() const override {
    QAccessible::State s = ControlAccessible::state();
    s.readOnly = ReadOnly();
    s.editable = !ReadOnly();
    s.selectableText = true;
    s.multiLine = MultiLine();
    return s;
  }
  // The widget's own parts (a memo's viewport and scroll bars) are not
  // offered: the text is read from the box itself.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface && !ReadOnly())
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }

  QString text(int startOffset, int endOffset) const override {
    const QString all = Spoken(All(), Language());
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    endOffset = std::clamp(endOffset < 0 ? int(all.size()) : endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(All().size()); }
  QRect characterRect(int offset) const override {
    const QRect r = LocalCharacterRect(offset);
    return r.isNull() ? r : ToDisplay(widget(), QRect(widget()->mapToGlobal(r.topLeft()), r.size()));
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = widget()->mapFromGlobal(FromDisplay(widget(), point));
    if (!widget()->rect().contains(local)) return -1;
    // The widget gives the cursor place nearest the point: on a character's
    // right half, the one after it.
    int offset = OffsetAt(local);
    if (offset > 0 && !LocalCharacterRect(offset).contains(local) && LocalCharacterRect(offset - 1).contains(local))
      --offset;
    return offset;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    return LanguageAttributes(Language(), characterCount(), startOffset, endOffset);
  }

  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    if (ReadOnly()) return;
    QString all = All();
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    endOffset = std::clamp(endOffset, startOffset, int(all.size()));
    SetAll(all.replace(startOffset, endOffset - startOffset, text));
  }

 protected:
  virtual QString All() const = 0;
  virtual void SetAll(const QString& text) = 0;
  virtual bool ReadOnly() const = 0;
  virtual bool MultiLine() const { return false; }
  // In the widget's own (scaled) pixels.
  virtual QRect LocalCharacterRect(int offset) const = 0;
  virtual int OffsetAt(const QPoint& local) const = 0;

 private:
  QString Language() const { return LanguageOf(Control()); }
};

// An edit box: one line.
class EditAccessible : public TextBoxAccessible {
 public:
  explicit EditAccessible(QWidget* widget) : TextBoxAccessible(widget, QAccessible::EditableText) {}

  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (index != 0 || !Edit()->hasSelectedText()) return;
    *startOffset = Edit()->selectionStart();
    *endOffset = *startOffset + int(Edit()->selectedText().size());
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int) override { Edit()->deselect(); }
  void setSelection(int, int startOffset, int endOffset) override {
    Edit()->setSelection(startOffset, endOffset - startOffset);
  }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }

 protected:
  QString All() const override { return Edit()->text(); }
  void SetAll(const QString& text) override { Edit()->setText(text); }
  bool ReadOnly() const override { return Edit()->isReadOnly(); }
  QRect LocalCharacterRect(int offset) const override {
    const QString all = All();
    if (offset < 0 || offset >= all.size()) return {};
    const QFontMetrics metrics(Edit()->font());
    const int height = metrics.height();
    return {TextLeft() + metrics.horizontalAdvance(all.left(offset)), (Edit()->height() - height) / 2,
            metrics.horizontalAdvance(all.at(offset)), height};
  }
  int OffsetAt(const QPoint& local) const override { return Edit()->cursorPositionAt(local); }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
  // Where the text begins: the contents' left, the text margin and the
  // line edit's own small margin, moved by the alignment.
  int TextLeft() const {
    QLineEdit* edit = Edit();
    const QFontMetrics metrics(edit->font());
    constexpr int kHorizontalMargin = 2;  // the line edit's own, before its text
    const QRect contents = edit->contentsRect().marginsRemoved(edit->textMargins());
    const int free = contents.width() - 2 * kHorizontalMargin - metrics.horizontalAdvance(edit->text());
    int x = contents.left() + kHorizontalMargin;
    const Qt::Alignment a = QStyle::visualAlignment(edit->layoutDirection(), edit->alignment());
    if (free > 0 && (a & Qt::AlignRight)) x += free;
    else if (free > 0 && (a & Qt::AlignHCenter)) x += free / 2;
    return x;
  }
};

// A memo: lines of text, word-wrapped or not, scrolled within the box.
class MemoAccessible : public TextBoxAccessible {
 public:
  // The caret's moves are told by the box itself, as Qt's text boxes do.
  explicit MemoAccessible(QWidget* widget) : TextBoxAccessible(widget, QAccessible::EditableText) {}

  // Lines as they are shown: a wrapped line of the text is as many lines as
  // the box shows it on, each with the line break that ends it, if any.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    if (type != QAccessible::LineBoundary) return TextBoxAccessible::textAtOffset(offset, type, startOffset, endOffset);
    const auto [start, end] = LineAt(std::clamp(offset, 0, characterCount()));
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    if (type != QAccessible::LineBoundary)
      return TextBoxAccessible::textBeforeOffset(offset, type, startOffset, endOffset);
    const int start = LineAt(std::clamp(offset, 0, characterCount())).first;
    if (start == 0) {
      *startOffset = *endOffset = 0;
      return {};
    }
    return textAtOffset(start - 1, type, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    if (type != QAccessible::LineBoundary)
      return TextBoxAccessible::textAfterOffset(offset, type, startOffset, endOffset);
    const int end = LineAt(std::clamp(offset, 0, characterCount())).second;
    if (end >= characterCount()) {
      *startOffset = *endOffset = characterCount();
      return {};
    }
    return textAtOffset(end, type, startOffset, endOffset);
  }

  void selection(int index, int* startOffset, int* endOffset) const override {
    const QTextCursor cursor = Edit()->textCursor();
    *startOffset = *endOffset = 0;
    if (index != 0 || !cursor.hasSelection()) return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
  }
  int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int) override {
    QTextCursor cursor = Edit()->textCursor();
    cursor.clearSelection();
    Edit()->setTextCursor(cursor);
  }
  void setSelection(int, int startOffset, int endOffset) override {
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(std::clamp(startOffset, 0, characterCount()));
    cursor.setPosition(std::clamp(endOffset, 0, characterCount()), QTextCursor::KeepAnchor);
    Edit()->setTextCursor(cursor);
  }
  int cursorPosition() const override { return Edit()->textCursor().position(); }
  void setCursorPosition(int position) override {
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    Edit()->setTextCursor(cursor);
  }

 protected:
  QString All() const override { return Edit()->toPlainText(); }
  void SetAll(const QString& text) override { Edit()->setPlainText(text); }
  bool ReadOnly() const override { return Edit()->isReadOnly(); }
  bool MultiLine() const override { return true; }
  // From the cursor's place before the character to its place after it on
  // the same line (or the character's own width at a line's end).
  QRect LocalCharacterRect(int offset) const override {
    if (offset < 0 || offset >= characterCount()) return {};
    QPlainTextEdit* edit = Edit();
    QTextCursor cursor(edit->document());
    cursor.setPosition(offset);
    const QRect before = edit->cursorRect(cursor);
    cursor.setPosition(offset + 1);
    const QRect after = edit->cursorRect(cursor);
    int width = after.top() == before.top() ? after.left() - before.left() : 0;
    if (width <= 0) width = QFontMetrics(edit->font()).horizontalAdvance(All().at(offset));
    const QPoint topLeft = edit->viewport()->mapTo(edit, before.topLeft());
    return {topLeft, QSize(std::max(width, 1), before.height())};
  }
  int OffsetAt(const QPoint& local) const override {
    QPlainTextEdit* edit = Edit();
    return edit->cursorForPosition(edit->viewport()->mapFrom(edit, local)).position();
  }

 private:
  QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(widget()); }
  // The shown line that holds `offset` (the end of the text counts as the
  // last line's): its first offset and the one past it, with its break.
  std::pair<int, int> LineAt(int offset) const {
    QTextDocument* document = Edit()->document();
    const QTextBlock block = document->findBlock(offset);
    if (!block.isValid()) return {offset, offset};
    const int inBlock = offset - block.position();
    // The box lays out only the lines it has shown so far; asking for a
    // line's place lays it out.
    document->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const bool lastBlock = !block.next().isValid();
    const int blockEnd = block.position() + block.length() - (lastBlock ? 1 : 0);
    if (!layout || layout->lineCount() == 0) return {block.position(), blockEnd};
    QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    const int start = block.position() + line.textStart();
    const bool lastLine = line.lineNumber() == layout->lineCount() - 1;
    return {start, lastLine ? blockEnd : start + line.textLength()};
  }
};

// ------------------------------------------------------------ answer groups

// The answers of a screen (labels that take a click) in groups: a box on the
// line of a label to its left (a statement on a reading screen) belongs to
// that label's group; the other answers of the screen form one group, named
// by the nearest label above the first of them (the question). Groups and
// their answers in reading order, from the screen's design places.
struct Group {
  const TLabel* question = nullptr;
  std::vector<TLabel*> answers;
};

bool ReadingOrder(const TControl* a, const TControl* b) {
  return std::pair(a->Top(), a->Left()) < std::pair(b->Top(), b->Left());
}

std::vector<Group> Groups(const TForm* form) {
  std::vector<Group> groups;
  Group rest;
  std::vector<const TLabel*> texts;
  for (TControl* control : form->Controls()) {
    auto* label = dynamic_cast<const TLabel*>(control);
    if (label && !label->OnClick) texts.push_back(label);
  }
  std::vector<TLabel*> answers;
  for (TControl* control : form->Controls())
    if (IsAnswer(control)) answers.push_back(static_cast<TLabel*>(control));
  std::stable_sort(answers.begin(), answers.end(), ReadingOrder);
  for (TLabel* answer : answers) {
    const QRect a = Bounds(answer);
    const TLabel* statement = nullptr;
    for (const TLabel* text : texts) {
      const QRect t = Bounds(text);
      if (text->Caption().isEmpty() || t.right() >= a.left()) continue;
      if (t.top() > a.center().y() || a.center().y() > t.bottom()) continue;
      if (!statement || t.right() > Bounds(statement).right()) statement = text;
    }
    if (!statement) {
      rest.answers.push_back(answer);
      continue;
    }
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.question == statement; });
    if (it == groups.end()) groups.push_back({statement, {answer}});
    else it->answers.push_back(answer);
  }
  if (!rest.answers.empty()) {
    const QRect first = Bounds(rest.answers.front());
    for (const TLabel* text : texts) {
      const QRect t = Bounds(text);
      if (text->Caption().isEmpty() || t.bottom() >= first.top()) continue;
      if (!rest.question || t.bottom() > Bounds(rest.question).bottom()) rest.question = text;
    }
    groups.push_back(rest);
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return ReadingOrder(a.answers.front(), b.answers.front()); });
  return groups;
}

QAccessibleInterface* Of(const TControl* control) {
  return control->HasWidget() ? QAccessible::queryAccessibleInterface(control->Widget()) : nullptr;
}

class GroupAccessible;
GroupAccessible* GroupOf(const TForm* form, int index);

// A series screen: its one group is the question on show, which tells its
// place in the series ("Frage 2 von 11").
bool SeriesQuestion(const TForm* form) { return form->QuestionCount() > 0 && Groups(form).size() == 1; }

// A group of answers: a panel named by its question or statement. Assistive
// technology speaks that name as the focus comes into the group.
class GroupAccessible : public QAccessibleInterface {
 public:
  GroupAccessible(QObject* anchor, TForm* form, int index) : anchor_(anchor), form_(form), index_(index) {}

  bool isValid() const override { return anchor_ && Application; }
  QObject* object() const override { return anchor_; }
  QWindow* window() const override { return form_->Page()->window()->windowHandle(); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(form_->Page()); }
  int childCount() const override { return int(Answers().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<TLabel*> answers = Answers();
    return index >= 0 && index < int(answers.size()) ? Of(answers[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<TLabel*> answers = Answers();
    for (int i = 0; i < int(answers.size()); ++i)
      if (answers[i]->HasWidget() && child && child->object() == answers[i]->Widget()) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (TLabel* answer : Answers())
      if (QAccessibleInterface* a = Of(answer); a && a->rect().contains(x, y)) return a;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    // A series' question tells which it is ("Frage 2 von 11").
    if (t == QAccessible::Description && SeriesQuestion(form_))
      return QStringLiteral("Frage %1 von %2").arg(form_->QuestionNumber()).arg(form_->QuestionCount());
    if (t != QAccessible::Name) return {};
    const std::vector<Group> groups = Groups(form_);
    if (index_ >= int(groups.size()) || !groups[index_].question) return {};
    return Spoken(groups[index_].question->Caption(), LanguageOf(groups[index_].question));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    QRect r;
    for (TLabel* answer : Answers())
      if (answer->HasWidget() && answer->Widget()->isVisible()) r = r.united(GlobalRect(answer->Widget()));
    return r;
  }
  QAccessible::Role role() const override { return QAccessible::Grouping; }
  QAccessible::State state() const override {
    QAccessible::State s;
    bool seen = false;
    for (TLabel* answer : Answers()) seen = seen || (answer->HasWidget() && Seen(answer->Widget()));
    s.offscreen = !seen;
    s.focused = announced_;
    return s;
  }
  // A screen reader asks for an object's relations as it presents it, more
  // than once (they are not kept by the client library, unlike name and
  // states); once more, in a debugging Orca, as it logs any event of the
  // object, such as the group's new name that comes before its focus.
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match = QAccessible::AllRelations) const override {
    if (announced_) ++asked_;
    return QAccessibleInterface::relations(match);
  }

  void SetAnnounced(bool announced) {
    announced_ = announced;
    asked_ = 0;
  }
  // How often a reader has asked for the group's relations since it took the focus.
  int Asked() const { return asked_; }

 private:
  std::vector<TLabel*> Answers() const {
    const std::vector<Group> groups = Groups(form_);
    return index_ < int(groups.size()) ? groups[index_].answers : std::vector<TLabel*>();
  }
  QPointer<QObject> anchor_;
  TForm* form_;
  int index_;
  bool announced_ = false;
  mutable int asked_ = 0;
};

// Each group's object lives as long as its screen's page: a plain object on
// the page, which Qt's accessibility cache follows.
GroupAccessible* GroupOf(const TForm* form, int index) {
  const QString name = QStringLiteral("einstufungAnswerGroup%1").arg(index);
  QObject* anchor = form->Page()->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
  if (!anchor) {
    anchor = new QObject(form->Page());
    anchor->setObjectName(name);
    auto* group = new GroupAccessible(anchor, const_cast<TForm*>(form), index);
    QAccessible::registerAccessibleInterface(group);
    return group;
  }
  return static_cast<GroupAccessible*>(QAccessible::queryAccessibleInterface(anchor));
}

// The group an answer stands in, with its index; -1 for none.
int GroupIndex(const TForm* form, const TControl* answer, std::vector<Group>* out = nullptr) {
  std::vector<Group> groups = Groups(form);
  int found = -1;
  for (int i = 0; i < int(groups.size()) && found < 0; ++i)
    if (std::find(groups[i].answers.begin(), groups[i].answers.end(), answer) != groups[i].answers.end()) found = i;
  if (out) *out = std::move(groups);
  return found;
}

QString LanguageOf(const TControl* control) {
  if (!control) return QStringLiteral("de");
  if (*control->Language()) return QString::fromLatin1(control->Language());
  if (!IsAnswer(control))
    for (const Group& group : Groups(control->Form()))
      if (group.question == control && *group.answers.front()->Language())
        return QString::fromLatin1(group.answers.front()->Language());
  return QStringLiteral("de");
}

QString LabelAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) return Spoken(Caption(), LanguageOf(Label()));
  if (t == QAccessible::Description && Clickable()) {
    std::vector<Group> groups;
    const int g = GroupIndex(Label()->Form(), Label(), &groups);
    if (g < 0) return {};
    std::vector<TLabel*> shown;
    for (TLabel* answer : groups[g].answers)
      if (answer->HasWidget() && Seen(answer->Widget())) shown.push_back(answer);
    auto it = std::find(shown.begin(), shown.end(), Label());
    if (it == shown.end() || shown.size() < 2) return {};
    return QStringLiteral("%1 von %2").arg(int(it - shown.begin()) + 1).arg(shown.size());
  }
  return ControlAccessible::text(t);
}

QAccessibleInterface* ControlAccessible::parent() const {
  TControl* control = Control();
  if (control && IsAnswer(control)) {
    const int index = GroupIndex(control->Form(), control);
    if (index >= 0) return GroupOf(control->Form(), index);
  }
  return QAccessibleWidget::parent();
}

// ------------------------------------------------------------ screens

// What a screen that waits for its button says while it waits.
constexpr const char* kWaiting = "Bitte warte einen Moment. Gleich erscheint der Knopf „weiter“.";

// A screen waits when it has a button that is hidden and nothing that takes
// the focus on show.
bool Waiting(const TForm* form) {
  bool hiddenButton = false;
  for (TWinControl* control : form->TabOrderList()) {
    if (!dynamic_cast<TButton*>(control)) continue;
    if (!control->Visible()) hiddenButton = true;
    else if (control->HasWidget() && Seen(control->Widget())) return false;
  }
  return hiddenButton;
}

// A screen: a panel holding its controls in reading order, the answers in
// their groups, the clips left out. Only the screen on top is showing.
class PageAccessible : public QAccessibleWidget {
 public:
  PageAccessible(QWidget* page, TForm* form) : QAccessibleWidget(page, QAccessible::Pane), form_(form) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = widget()->isHidden();
    s.offscreen = !widget()->isVisible();
    return s;
  }
  QRect rect() const override { return widget()->isVisible() ? GlobalRect(widget()) : QRect(); }
  // A screen without answers is named by what it shows (its texts and the
  // values of its boxes, line by line), so that a screen reader reads it as
  // the focus comes to its button or box. A screen with answers is not: its
  // questions are read with the answers.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !Groups(form_).empty()) return QAccessibleWidget::text(t);
    const QString shown = ShownTexts(form_);
    // A screen that shows nothing yet but a button to come (an interlude's
    // wait) says so, in a sentence that is not on the screen.
    if (shown.isEmpty() && Waiting(form_)) return QString::fromUtf8(kWaiting);
    return shown;
  }
  int childCount() const override { return int(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<QAccessibleInterface*> children = Children();
    return index >= 0 && index < int(children.size()) ? children[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<QAccessibleInterface*> children = Children();
    auto it = std::find(children.begin(), children.end(), child);
    return it == children.end() ? -1 : int(it - children.begin());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QAccessibleInterface* c : Children())
      if (!c->state().offscreen && c->rect().contains(x, y)) return c;
    return nullptr;
  }

  // What a screen shows as text: its texts and the values of its boxes,
  // line by line; a line reads left to right.
  static QString ShownTexts(const TForm* form) {
    std::vector<std::pair<const TControl*, QString>> texts;
    for (TControl* control : form->Controls()) {
      if (!control->HasWidget() || !Seen(control->Widget())) continue;
      if (auto* label = dynamic_cast<TLabel*>(control)) texts.emplace_back(control, label->Caption());
      else if (auto* box = dynamic_cast<TEdit*>(control)) texts.emplace_back(control, box->Text());
    }
    // Line by line: a control whose top lies within a few pixels of the
    // line's first stands on that line; a line reads left to right.
    constexpr int kLine = 12;
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto& a, const auto& b) { return a.first->Top() < b.first->Top(); });
    QStringList parts;
    for (std::size_t start = 0; start < texts.size();) {
      std::size_t end = start + 1;
      while (end < texts.size() && texts[end].first->Top() - texts[start].first->Top() <= kLine) ++end;
      std::stable_sort(texts.begin() + start, texts.begin() + end,
                       [](const auto& a, const auto& b) { return a.first->Left() < b.first->Left(); });
      for (std::size_t i = start; i < end; ++i)
        if (!texts[i].second.trimmed().isEmpty()) parts << texts[i].second.trimmed();
      start = end;
    }
    return parts.join(QLatin1Char(' '));
  }

 private:
  std::vector<QAccessibleInterface*> Children() const {
    std::vector<std::pair<const TControl*, QAccessibleInterface*>> items;
    for (TControl* control : form_->Controls())
      if (!IsClip(control) && !IsAnswer(control) && control->HasWidget())
        if (QAccessibleInterface* i = Of(control)) items.emplace_back(control, i);
    const std::vector<Group> groups = Groups(form_);
    for (int i = 0; i < int(groups.size()); ++i) items.emplace_back(groups[i].answers.front(), GroupOf(form_, i));
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return ReadingOrder(a.first, b.first); });
    std::vector<QAccessibleInterface*> out;
    for (const auto& item : items) out.push_back(item.second);
    return out;
  }
  TForm* form_;
};

QString AppearedWith(const QWidget* button) {
  TControl* control = TControl::FromWidget(button);
  if (!control || !Groups(control->Form()).empty()) return {};
  return PageAccessible::ShownTexts(control->Form());
}

// The stage: the program's window, named by its title; its one child is the
// screen on top.
class StageAccessible : public QAccessibleWidget {
 public:
  explicit StageAccessible(QWidget* stage) : QAccessibleWidget(stage, QAccessible::Window) {}
  QRect rect() const override { return widget()->isVisible() ? GlobalRect(widget()) : QRect(); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // The stage is the program's window, named by its title.
  if (Application && widget == Application->Stage()) return new StageAccessible(widget);
  if (Application && widget->parentWidget() == Application->Stage())
    for (TForm* form : Application->Forms())
      if (form->Page() == widget) return new PageAccessible(widget, form);
  TControl* control = TControl::FromWidget(widget);
  if (dynamic_cast<TLabel*>(control)) return new LabelAccessible(widget);
  if (dynamic_cast<TButton*>(control)) return new ButtonAccessible(widget);
  if (dynamic_cast<TImage*>(control) || dynamic_cast<TAnimate*>(control)) return new PictureAccessible(widget);
  // An edit box placed wholly outside its screen is never seen: a plain
  // object that says so, without a name (it would repeat the real box's).
  if (auto* box = dynamic_cast<TEdit*>(control); box && !widget->parentWidget()->rect().intersects(Bounds(box)))
    return new ControlAccessible(widget, QAccessible::EditableText);
  if (qobject_cast<QLineEdit*>(widget) && dynamic_cast<TEdit*>(control)) return new EditAccessible(widget);
  if (qobject_cast<QPlainTextEdit*>(widget) && dynamic_cast<TMemo*>(control)) return new MemoAccessible(widget);
  return nullptr;
}

// Qt's object of an edit box takes the widget's accessible name as its name.
void NameEditBoxes(const TForm* form) {
  for (TControl* control : form->Controls()) {
    auto* box = dynamic_cast<TEdit*>(control);
    if (!box) continue;
    const QString name = box->Widget()->parentWidget()->rect().intersects(Bounds(box)) ? CaptionBefore(box) : QString();
    if (box->Widget()->accessibleName() != name) box->Widget()->setAccessibleName(name);
  }
}

// The screen last announced as the one on top.
QPointer<QWidget> announcedPage;

// What assistive technology missed while Qt's bridge was not yet connected
// to the accessibility bus: the window's activation and the screen on top
// with its focus. The bridge connects once the bus's launcher has told it the
// bus's address; when that answer comes late (a busy PC, a session whose
// accessibility services start with the program), the title screen has
// already been shown and activated, and a screen reader would say nothing of
// it until a key is pressed.
void AnnounceWhatWasMissed() {
  if (!QAccessible::isActive() || !Application || !Application->Stage()) return;
  QWidget* stage = Application->Stage();
  if (stage->isActiveWindow()) {
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent event(stage, active);
    QAccessible::updateAccessibility(&event);
  }
  announcedPage = nullptr;
  TopFormChanged();
}

class ActivationObserver : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (!active || !Application) return;
    for (const TForm* form : Application->Forms()) NameEditBoxes(form);
    // The bridge sends events only once it has registered with the bus,
    // right after telling its observers that it is active.
    if (Application->Stage()) QTimer::singleShot(0, Application->Stage(), AnnounceWhatWasMissed);
  }
};

ActivationObserver activationObserver;

// ------------------------------------------------------------ showing

// Qt tells assistive technology of a screen that comes or goes only its
// "showing" state; a reader that keeps the states it has seen (Orca does)
// would go on taking the screen and its controls for not visible. The
// program sends both states for the screen and each of its controls, on the
// connection Qt's bridge speaks on, as that bridge sends its own.
struct ObjectReference {
  QString service;
  QDBusObjectPath path;
};
QDBusArgument& operator<<(QDBusArgument& a, const ObjectReference& r) {
  a.beginStructure();
  a << r.service << r.path;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ObjectReference& r) {
  a.beginStructure();
  a >> r.service >> r.path;
  a.endStructure();
  return a;
}
}  // namespace
}  // namespace accessibility
Q_DECLARE_METATYPE(accessibility::ObjectReference)
namespace accessibility {
namespace {

// The name of the bridge's connection to the accessibility bus.
const QString kBridgeConnection = QStringLiteral("a11y");

void SendShowing(QAccessibleInterface* iface, bool showing) {
  QDBusConnection bus(kBridgeConnection);
  if (!iface || !bus.isConnected()) return;
  static const int registered = (qDBusRegisterMetaType<ObjectReference>(), 0);
  (void)registered;
  const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(iface));
  const ObjectReference self{bus.baseService(), QDBusObjectPath(path)};
  const ObjectReference root{bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
  for (const char* state : {"visible", "showing"}) {
    QDBusMessage m =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    m << QString::fromLatin1(state) << int(showing) << 0 << QVariant::fromValue(QDBusVariant(QVariant::fromValue(self)))
      << QVariant::fromValue(root);
    bus.send(m);
  }
}

// The screen, its groups and its controls as they are now.
void AnnounceShowing(TForm* form, bool showing) {
  QAccessibleInterface* page = QAccessible::queryAccessibleInterface(form->Page());
  if (showing) SendShowing(page, true);
  for (int i = 0, n = int(Groups(form).size()); i < n; ++i) {
    GroupAccessible* group = GroupOf(form, i);
    SendShowing(group, showing && !group->state().offscreen);
  }
  for (TControl* control : form->Controls()) {
    if (!control->HasWidget() || IsClip(control)) continue;
    QAccessibleInterface* i = Of(control);
    if (i) SendShowing(i, showing && !i->state().offscreen && !i->state().invisible);
  }
  if (!showing) SendShowing(page, false);
}

// ------------------------------------------------------------ keys and focus

bool Focusable(TWinControl* control) {
  if (IsClip(control) || !control->CanFocus() || !control->HasWidget()) return false;
  return Seen(control->Widget());
}

// What Tab walks through on a screen, in order: a passage to read, then the
// answers in reading order, then the other buttons and boxes in tab order.
std::vector<QWidget*> FocusChain(const TForm* form) {
  std::vector<QWidget*> passages, answers, rest;
  for (TWinControl* control : form->TabOrderList()) {
    if (!Focusable(control)) continue;
    auto* memo = dynamic_cast<TMemo*>(control);
    (memo && memo->ReadOnly() ? passages : rest).push_back(control->Widget());
  }
  for (const Group& group : Groups(form))
    for (TLabel* answer : group.answers)
      if (answer->HasWidget() && Reachable(answer->Widget())) answers.push_back(answer->Widget());
  passages.insert(passages.end(), answers.begin(), answers.end());
  passages.insert(passages.end(), rest.begin(), rest.end());
  return passages;
}

void FocusWidget(QWidget* widget, Qt::FocusReason reason) {
  if (widget->hasFocus()) {
    // Already there (the answer given was the first): said again.
    QAccessibleEvent event(widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  } else {
    widget->setFocus(reason);
  }
}

// A new question in the group that has the focus: the group itself takes
// the focus first, so that a screen reader speaks the question, then the
// first answer. A reader (Orca) presents only the latest of focus changes
// that come in quick succession, and drops a focus event whose object has
// lost the focus by the time it gets to it; so the answer's comes once the
// reader has presented the group (or after two seconds at most); keys that
// come meanwhile are not taken as answers. The reader asks for the group's
// relations as it presents it, and a reader that logs (as the tests' does)
// also as it logs the group's earlier events (its new name, its showing),
// which may come first in its queue: the group counts as presented once it
// has been asked twice and then not again for a while, since the
// presentation is the last of these.
QPointer<QTimer> announcing;

void AnnounceThenFocus(TForm* form, int index, QWidget* answer) {
  GroupAccessible* group = GroupOf(form, index);
  group->SetAnnounced(true);
  QAccessibleEvent event(group, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
  // How long the answer waits at most; and how long after the reader's last
  // question about the group. Orca 43 on a busy PC (load 15 on 15 cores)
  // took up to 250 ms from logging the group's earlier events to presenting
  // its focus; with 100 ms here the answer's focus came first, and the
  // question's place was not spoken.
  constexpr int kMostMs = 2000;
  constexpr int kQuietMs = 400;
  delete announcing;
  announcing = new QTimer(form->Page());
  announcing->setInterval(10);
  auto waited = std::make_shared<int>(0);
  auto lastAsked = std::make_shared<std::pair<int, int>>(0, 0);  // count, when
  QPointer<QWidget> target = answer;
  QObject::connect(announcing, &QTimer::timeout, announcing, [group, waited, lastAsked, target] {
    *waited += 10;
    if (group->Asked() != lastAsked->first) *lastAsked = {group->Asked(), *waited};
    const bool presented = lastAsked->first >= 2 && *waited - lastAsked->second >= kQuietMs;
    if (*waited < kMostMs && !presented) return;
    group->SetAnnounced(false);
    announcing->deleteLater();
    announcing = nullptr;
    if (target && Reachable(target)) FocusWidget(target, Qt::OtherFocusReason);
  });
  announcing->start();
}

// The focus to the first answer of a group that can be reached; with
// `announce`, after the group itself (see above).
bool FocusGroup(TForm* form, int index, bool announce = false) {
  const std::vector<Group> groups = Groups(form);
  if (index < 0 || index >= int(groups.size())) return false;
  for (TLabel* answer : groups[index].answers) {
    if (!answer->HasWidget() || !Reachable(answer->Widget())) continue;
    // Only for a screen reader: keys wait meanwhile.
    if (announce && readerRunning && QAccessible::isActive()) AnnounceThenFocus(form, index, answer->Widget());
    else FocusWidget(answer->Widget(), Qt::OtherFocusReason);
    return true;
  }
  return false;
}

// Where the focus goes as a screen comes to the top in the accessible mode:
// the first answer; without answers, the control the screen gave it, unless
// that is a box showing a result (Form24's score), which the "weiter" button
// then takes. A series screen's first question is announced as the ones after
// it are (a screen reader speaks a group it enters only by its name, without
// its place in the series).
// Returns whether the focus was moved or announced.
bool FocusOnArrival(TForm* form) {
  const std::vector<Group> groups = Groups(form);
  for (int i = 0; i < int(groups.size()); ++i)
    if (FocusGroup(form, i, SeriesQuestion(form))) return true;
  TWinControl* active = form->ActiveControl();
  auto* box = dynamic_cast<TEdit*>(active);
  if (active && !(box && !box->Text().isEmpty())) return false;
  for (TWinControl* control : form->TabOrderList())
    if (dynamic_cast<TButton*>(control) && Focusable(control)) {
      FocusWidget(control->Widget(), Qt::OtherFocusReason);
      return true;
    }
  return false;
}

struct AnswerState {
  QPointer<QWidget> page;
  int group = -1;
  QString question;
};

// After an answer given in the accessible mode, once its handler has run:
// on the same screen, a new question is read from its first answer; a
// statement answered moves the focus on to the next statement's answers.
void AfterAnswer(const AnswerState& before) {
  TForm* top = Application ? Application->TopForm() : nullptr;
  if (!top || top->Page() != before.page || MessageBoxWidget::Current()) return;
  const std::vector<Group> groups = Groups(top);
  if (before.group < 0 || before.group >= int(groups.size())) return;
  const Group& group = groups[before.group];
  const QString question = group.question ? group.question->Caption() : QString();
  if (question != before.question || groups.size() == 1) {
    FocusGroup(top, before.group, question != before.question);
    return;
  }
  for (int k = 1; k <= int(groups.size()); ++k)
    if (FocusGroup(top, (before.group + k) % int(groups.size()))) return;
  FocusOnArrival(top);
}

void AnswerGiven(TLabel* label) {
  TForm* form = label->Form();
  std::vector<Group> groups;
  AnswerState state{form->Page(), GroupIndex(form, label, &groups), {}};
  if (state.group >= 0 && groups[state.group].question) state.question = groups[state.group].question->Caption();
  QTimer::singleShot(0, form->Page(), [state] { AfterAnswer(state); });
}

void Move(const std::vector<QWidget*>& chain, QWidget* from, int step, Qt::FocusReason reason) {
  if (chain.empty()) return;
  auto it = std::find(chain.begin(), chain.end(), from);
  int index = it == chain.end() ? (step > 0 ? -1 : 0) : int(it - chain.begin());
  const int n = int(chain.size());
  FocusWidget(chain[((index + step) % n + n) % n], reason);
}

// Ctrl+Right in a text to read moves the caret to the end of the word it is
// in, or of the next one, as in the desktop's own text boxes (Qt's boxes go
// to the next word's start): a screen reader then speaks the word passed
// over. Whether it was such a text.
bool ToWordEnd(QWidget* focus) {
  auto* edit = qobject_cast<QPlainTextEdit*>(focus);
  if (!edit || !edit->isReadOnly()) return false;
  QTextCursor cursor = edit->textCursor();
  const int from = cursor.position();
  cursor.clearSelection();
  cursor.movePosition(QTextCursor::EndOfWord);
  while (cursor.position() == from || !edit->document()->characterAt(cursor.position() - 1).isLetterOrNumber()) {
    const int before = cursor.position();
    cursor.movePosition(QTextCursor::NextWord);
    cursor.movePosition(QTextCursor::EndOfWord);
    if (cursor.position() == before) break;  // the end of the text
  }
  edit->setTextCursor(cursor);
  return true;
}

// The keys of the accessible mode, ahead of the widgets' own.
class KeyFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !AccessibleMode() || !Application || !object->isWidgetType()) return false;
    if (MessageBoxWidget::Current()) return false;
    // While a new question is being announced, keys wait for it.
    if (announcing) return true;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->window() != Application->Stage()) return false;
    TForm* top = Application->TopForm();
    if (!top) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Right && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
      return ToWordEnd(QApplication::focusWidget());
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    TControl* control = TControl::FromWidget(focus);
    const bool onAnswer = control && IsAnswer(control) && control->Form() == top;
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab: {
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        Move(FocusChain(top), focus, back ? -1 : 1, back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
      }
      case Qt::Key_Up:
      case Qt::Key_Left:
      case Qt::Key_Down:
      case Qt::Key_Right: {
        if (!onAnswer) return false;
        std::vector<Group> groups;
        const int g = GroupIndex(top, control, &groups);
        std::vector<QWidget*> chain;
        for (TLabel* answer : groups[g].answers)
          if (answer->HasWidget() && Reachable(answer->Widget())) chain.push_back(answer->Widget());
        const bool back = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
        Move(chain, focus, back ? -1 : 1, Qt::OtherFocusReason);
        return true;
      }
      case Qt::Key_Space:
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        if (!onAnswer) return false;
        // A held key answers once; a key on an answer a click could not
        // reach now does nothing.
        if (!key->isAutoRepeat() && Reachable(focus)) {
          auto* label = static_cast<TLabel*>(control);
          AnswerClicked(label);
          label->DispatchClick();
        }
        return true;
      }
      default: return false;
    }
  }
};

KeyFilter keyFilter;

// A text to read (a read-only memo) has, in the accessible mode, a caret the
// keys move (arrows, Home and End, Page Up and Down, with Ctrl to either
// end): a screen reader speaks what the caret comes to. It stays read-only.
void ApplyReading(const TForm* form, bool on) {
  for (TControl* control : form->Controls()) {
    auto* memo = dynamic_cast<TMemo*>(control);
    if (!memo || !memo->ReadOnly() || !memo->HasWidget()) continue;
    auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
    const Qt::TextInteractionFlags flags = edit->textInteractionFlags();
    const Qt::TextInteractionFlags wanted =
        on ? flags | Qt::TextSelectableByKeyboard : flags & ~Qt::TextInteractionFlags(Qt::TextSelectableByKeyboard);
    if (wanted != flags) edit->setTextInteractionFlags(wanted);
  }
}

// Gives the answers of every screen made so far the focus policy of the mode.
void ApplyMode() {
  if (!Application) return;
  const bool on = AccessibleMode();
  for (TForm* form : Application->Forms()) {
    ApplyReading(form, on);
    for (TControl* control : form->Controls())
      if (IsAnswer(control) && control->HasWidget()) control->Widget()->setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
  }
  TForm* top = Application->TopForm();
  if (on && top && top->Visible()) FocusOnArrival(top);
}

void FollowScreenReader() {
  if (readerFollowed || !Application || !Application->Stage()) return;
  readerFollowed = true;
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return;
  readerRunning = screenreader::Enabled();
  screenreader::Follow(Application->Stage(), [](bool on) {
    const bool was = AccessibleMode();
    readerRunning = on;
    if (AccessibleMode() != was) ApplyMode();
  });
  if (readerRunning) ApplyMode();
}

}  // namespace

bool AccessibleMode() { return modeRequested || readerRunning; }
void RequestAccessibleMode(bool on) {
  const bool was = AccessibleMode();
  modeRequested = on;
  if (AccessibleMode() != was) ApplyMode();
}

bool IsAnswer(const TControl* control) {
  auto* label = dynamic_cast<const TLabel*>(control);
  return label && static_cast<bool>(label->OnClick);
}

namespace {
// What the controls and the stage tell this layer.
class Follower final : public Observer {
 public:
  void NameChanged(QWidget* widget) override { accessibility::NameChanged(widget); }
  void ControlShown(TControl* control) override { accessibility::ControlShown(control); }
  void AnswerClicked(TLabel* label) override { accessibility::AnswerClicked(label); }
  void TopPageChanged() override { TopFormChanged(); }
  bool AnswersTakeFocus() const override { return AccessibleMode(); }
};
Follower follower;
}  // namespace

namespace {
// Whether the focus is in a box that takes typing, where a held key types
// on as ever.
bool Typing() {
  QWidget* focus = QApplication::focusWidget();
  if (auto* edit = qobject_cast<QLineEdit*>(focus)) return !edit->isReadOnly();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(focus)) return !memo->isReadOnly();
  return false;
}
}  // namespace

void Install() {
  QAccessible::installFactory(Factory);
  QAccessible::installActivationObserver(&activationObserver);
  qApp->installEventFilter(&keyFilter);
  // In the accessible mode a held key answers, or presses a button, once.
  heldkeys::Install([] { return AccessibleMode() && !Typing(); });
  // In the accessible mode a text box with the focus is ringed as an answer
  // is (its caret alone is hard to find on the screen).
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
    auto isBox = [](QWidget* w) {
      TControl* c = TControl::FromWidget(w);
      return c && (dynamic_cast<TMemo*>(c) || dynamic_cast<TEdit*>(c)) ? c : nullptr;
    };
    if (isBox(old)) HideFocusRing(old);
    if (TControl* box = isBox(now); box && AccessibleMode()) RingFocus(box);
  });
  observe::Register(&follower);
}

void NameChanged(QWidget* widget) {
  if (!widget || !QAccessible::isActive()) return;
  QAccessibleEvent event(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
  // A question's or statement's caption is also its group's name.
  TControl* control = TControl::FromWidget(widget);
  if (!control || IsAnswer(control)) return;
  const std::vector<Group> groups = Groups(control->Form());
  for (int i = 0; i < int(groups.size()); ++i)
    if (groups[i].question == control) {
      QAccessibleEvent groupEvent(GroupOf(control->Form(), i), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&groupEvent);
    }
}

void ControlShown(TControl* control) {
  if (!AccessibleMode() || !Application) return;
  if (dynamic_cast<TButton*>(control) && Application->TopForm() == control->Form())
    control->Widget()->setProperty(kAppeared, true);
  auto* win = dynamic_cast<TWinControl*>(control);
  if (!win || Application->TopForm() != control->Form() || control->Form()->ActiveControl()) return;
  QTimer::singleShot(0, control->Form()->Page(), [win] {
    if (AccessibleMode() && Application->TopForm() == win->Form() && !win->Form()->ActiveControl() && Focusable(win))
      win->Widget()->setFocus(Qt::OtherFocusReason);
  });
}

void AnswerClicked(TLabel* label) {
  if (AccessibleMode() && IsAnswer(label)) AnswerGiven(label);
}

void TopFormChanged() {
  if (!Application || !Application->Stage()) return;
  if (!QAccessible::isActive() && !AccessibleMode() && readerFollowed) return;
  // Several changes in one handler (Close, then Show) are announced once, as
  // the screen that ends up on top.
  QTimer::singleShot(0, Application->Stage(), [] {
    FollowScreenReader();
    TForm* top = Application ? Application->TopForm() : nullptr;
    if (!top || top->Page() == announcedPage) return;
    QPointer<QWidget> before = announcedPage;
    announcedPage = top->Page();
    if (QAccessible::isActive()) {
      NameEditBoxes(top);
      for (TForm* form : Application->Forms())
        if (form->Page() == before) AnnounceShowing(form, false);
      AnnounceShowing(top, true);
      QAccessibleEvent named(top->Page(), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
    }
    if (AccessibleMode()) ApplyReading(top, true);
    if (AccessibleMode() && FocusOnArrival(top)) return;
    if (!QAccessible::isActive()) return;
    QWidget* focus = top->Page()->focusWidget();
    QAccessibleEvent event(focus ? focus : top->Page(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  });
}

QString CaptionBefore(const TEdit* box) {
  // How far a caption may stand from its box, in pixels.
  constexpr int kMaxGap = 40;
  const QRect b(box->Left(), box->Top(), box->Width(), box->Height());
  const TLabel* nearest = nullptr;
  int nearestGap = kMaxGap + 1;
  for (TControl* control : box->Form()->Controls()) {
    auto* label = dynamic_cast<const TLabel*>(control);
    if (!label || label->OnClick || label->Caption().isEmpty() || !label->Visible()) continue;
    const QRect l(label->Left(), label->Top(), label->Width(), label->Height());
    int gap;
    if (l.bottom() < b.top() && l.left() <= b.right() && b.left() <= l.right())
      gap = b.top() - l.bottom() - 1;  // above, overlapping it
    else if (l.right() < b.left() && l.top() <= b.bottom() && b.top() <= l.bottom())
      gap = b.left() - l.right() - 1;  // on its line, to its left
    else continue;
    if (gap < nearestGap) {
      nearest = label;
      nearestGap = gap;
    }
  }
  return nearest ? nearest->Caption() : QString();
}

}  // namespace accessibility
