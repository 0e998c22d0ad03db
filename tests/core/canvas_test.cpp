/*
 * Checks text drawing onto a RecordingCanvas, which stores each drawing operation per page with
 * its font, pen, colour, alignment and clip. DC_Textausgabe maps style flags and a right-align
 * switch onto a font and an alignment. New_Textausgabe draws through numbered font slots and
 * reports numbered errors to the message log. FontSlots builds a standard set of heights and
 * styles. Colours convert from Windows integers.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/recording_canvas.h"
#include "core/text_output.h"

namespace orv {
namespace {

// Scans every logged line for a substring. Tests reset the log first so that lines from earlier
// tests cannot match.
bool logHas(const std::string& text) {
    for (const auto& l : messageLog().lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Flag bits: 1 sets italic, 2 underline, 4 weight 100 and 8 weight 700. With 12 (4 | 8) the weight
// is 700. Height passes through unchanged, and the face defaults to Arial.
TEST(TextOutput, StyleFlagsGiveWeightAndStyle) {
    struct Case {
        int flags, weight;
        bool italic, underline;
    } cases[] = {{0, 400, false, false}, {1, 400, true, false},  {2, 400, false, true},
                 {4, 100, false, false}, {8, 700, false, false}, {12, 700, false, false}};
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        ASSERT_TRUE(DC_Textausgabe(canvas, 10, -20, "x", 28, false, kBlack, c.flags));
        const auto* op = canvas.findText("x");
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->font.weight, c.weight) << "flags " << c.flags;
        EXPECT_EQ(op->font.italic, c.italic) << "flags " << c.flags;
        EXPECT_EQ(op->font.underline, c.underline) << "flags " << c.flags;
        EXPECT_EQ(op->font.height, 28);
        EXPECT_EQ(op->font.face, "Arial");
    }
}

// The boolean picks BottomRight over BottomLeft. The face comes from the canvas base font.
// 0x0000FF is red because a Windows colour keeps red in its low byte.
TEST(TextOutput, DcTextAlignsBottomLeftOrRight) {
    RecordingCanvas canvas;
    canvas.setBaseFont("Courier New", 8);
    DC_Textausgabe(canvas, 100, -200, "links", 30, false);
    DC_Textausgabe(canvas, 600, -200, "rechts", 30, true, Colour::fromWin(0x0000FF));
    EXPECT_EQ(canvas.findText("links")->align, Align::BottomLeft);
    EXPECT_EQ(canvas.findText("links")->font.face, "Courier New");
    const auto* r = canvas.findText("rechts");
    EXPECT_EQ(r->align, Align::BottomRight);
    EXPECT_EQ(r->colour, kRed);
    EXPECT_DOUBLE_EQ(r->x, 600);
    EXPECT_DOUBLE_EQ(r->y, -200);
}

// An emptied slot gives Fehler 2 and draws nothing. The value 3 in the fourth argument gives
// Fehler 1, where 2 gives BottomCentre. A canvas that refuses the text gives Fehler 3. After each
// failure the next call still draws, and "da" stays the only recorded string.
TEST(TextOutput, EmptySlotIsLoggedAndThePageContinues) {
    messageLog().reset();
    RecordingCanvas canvas;
    FontSlots slots;
    slots.standardSet("Arial", 7);
    ASSERT_TRUE(slots.remove(4));
    EXPECT_FALSE(New_Textausgabe(canvas, 0, "fehlt", 0, kBlack, slots, 4, -100));
    EXPECT_TRUE(logHas("Fehler 2 in New_Textausgabe"));
    EXPECT_TRUE(New_Textausgabe(canvas, 0, "da", 2, kBlack, slots, 1, -100));
    EXPECT_EQ(canvas.textStrings(), std::vector<std::string>{"da"});
    EXPECT_EQ(canvas.findText("da")->align, Align::BottomCentre);

    EXPECT_FALSE(New_Textausgabe(canvas, 0, "a", 3, kBlack, slots, 1, -100));
    EXPECT_TRUE(logHas("Fehler 1 in New_Textausgabe"));
    canvas.failText = "kaputt";
    EXPECT_FALSE(New_Textausgabe(canvas, 0, "kaputt", 1, kBlack, slots, 1, -100));
    EXPECT_TRUE(logHas("Fehler 3 in New_Textausgabe"));
}

// Heights follow the formula in the comment below. Style 2 gives a thin underlined font and style
// 6 a bold italic one. Slots 0, 8 and 101 stay empty.
TEST(TextOutput, StandardSetHeightsAndStyles) {
    FontSlots slots;
    slots.standardSet("Arial", 7);
    // level 1: (71 div 15) × 7 = 28; level 5: (75 div 15) × 7 = 35; level 10: 5 × 7
    EXPECT_EQ(slots.get(FontSlots::standardSlot(1, 0))->height, 28);
    EXPECT_EQ(slots.get(FontSlots::standardSlot(5, 0))->height, 35);
    EXPECT_EQ(slots.get(FontSlots::standardSlot(10, 6))->height, 35);
    const FontSpec* thinUnderlined = slots.get(FontSlots::standardSlot(2, 2));
    EXPECT_EQ(thinUnderlined->weight, 100);
    EXPECT_TRUE(thinUnderlined->underline);
    const FontSpec* boldItalic = slots.get(FontSlots::standardSlot(2, 6));
    EXPECT_EQ(boldItalic->weight, 700);
    EXPECT_TRUE(boldItalic->italic);
    EXPECT_EQ(slots.get(8), nullptr);  // slots 8..10 of a level stay empty
    EXPECT_EQ(slots.get(0), nullptr);
    EXPECT_EQ(slots.get(101), nullptr);
}

// Slot 101 is refused with a log line that names the slot and the size. Height 0 is refused as
// well, and leaves slot 5 empty. In DC_Textausgabe, height 0 logs a CreateFont error.
TEST(TextOutput, SlotOutsideRangeOrWithoutHeightIsNotCreated) {
    messageLog().reset();
    FontSlots slots;
    EXPECT_FALSE(slots.create(101, 0, 30, "Arial"));
    EXPECT_TRUE(logHas("Font(101) wurde nicht erzeugt ! Size 30"));
    EXPECT_FALSE(slots.create(5, 0, 0, "Arial"));
    EXPECT_EQ(slots.get(5), nullptr);
    RecordingCanvas canvas;
    EXPECT_FALSE(DC_Textausgabe(canvas, 0, 0, "x", 0, false));
    EXPECT_TRUE(logHas("Fehler bei CreateFont in DC_Textausgabe"));
}

// A new canvas is landscape, and each beginPage/endPage pair adds a page. The text inherits the
// red dotted pen set before it.
TEST(RecordingCanvas, PagesClipsAndReplay) {
    RecordingCanvas rec;
    EXPECT_EQ(rec.orientation(), Orientation::Landscape);
    ASSERT_TRUE(rec.beginPage());
    rec.setPen(kRed, 3, PenStyle::Dot);
    rec.line(0, 0, 1, 0);
    rec.pushClip({0, 0, 1000, -1000});
    rec.pushClip({500, -100, 2000, -2000});
    rec.text(600, -200, "Übersicht", FontSpec{"", 40}, Align::BottomLeft, kBlack);
    rec.popClip();
    rec.fillRect({0, 0, 10, -10}, kWhite);
    rec.popClip();
    rec.endPage();
    rec.beginPage();
    rec.polyline({{0, 0}, {10, -10}});
    rec.endPage();

    ASSERT_EQ(rec.pageCount(), 2u);
    const auto* t = rec.findText("Übersicht");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->clip.has_value());
    // Worked intersection: {0,0,1000,-1000} and {500,-100,2000,-2000} give {500,-100,1000,-1000}.
    EXPECT_EQ(*t->clip, (RectF{500, -100, 1000, -1000}));  // nested clips intersect
    EXPECT_EQ(t->pen, (Pen{kRed, 3, PenStyle::Dot}));
    // At height 40 the recorder counts 20 units per character. "Übersicht" is 9 characters but 10
    // UTF-8 bytes.
    EXPECT_DOUBLE_EQ(rec.textWidth("Übersicht", FontSpec{"", 40}), 9 * 20.0);  // characters, not bytes
    EXPECT_FALSE(rec.ops(0).back().clip.has_value());
    EXPECT_EQ(rec.ops(1).size(), 1u);

    // Replaying page 0 into another canvas copies every operation with its clip and pen.
    RecordingCanvas copy;
    rec.replay(copy, 0);
    ASSERT_EQ(copy.ops(0).size(), rec.ops(0).size());
    EXPECT_EQ(copy.findText("Übersicht")->clip, t->clip);
    EXPECT_EQ(copy.ops(0)[0].pen, (Pen{kRed, 3, PenStyle::Dot}));
}

// Windows colour integers hold blue in the high byte, so 0x00FF0000 is pure blue, and toWin gives
// back the same integer.
TEST(RecordingCanvas, WindowsColourIntegers) {
    EXPECT_EQ(Colour::fromWin(0x00FF0000), (Colour{0, 0, 255}));
    EXPECT_EQ(Colour::fromWin(0x00336699).toWin(), 0x00336699u);
}

}  // namespace
}  // namespace orv
