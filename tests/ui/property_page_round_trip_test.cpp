// A whole tree typed in through the property page, saved, and read back into
// a new window: every field of every level arrives where its caption said.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tree/numeric.h"
#include "ui/level_page/thumbnail.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using NumberField = std::variant<double TLevel::*, int8_t TLevel::*, int16_t TLevel::*>;

// What each caption asks for, as the user reads it.
const std::map<std::string, NumberField>& numberOfCaption() {
    // The first row of the Diameter tab has one caption for level 1 and another for later levels,
    // so two captions lead to MaxDiameter. A caption whose row has no number box, such as "Angle
    // profile:", is left out, and the test asserts that the caption is present before it calls
    // at().
    static const std::map<std::string, NumberField> fields{
        {"Max diameter:", &TLevel::MaxDiameter},
        {"% of parent diameter:", &TLevel::MaxDiameter},
        {"Diameter noise %:", &TLevel::DiameterNoise},
        {"Diameter cuts #:", &TLevel::DiameterCuts},
        {"Length:", &TLevel::Length},
        {"Length noise %:", &TLevel::LengthNoise},
        {"Length cuts #:", &TLevel::LengthCuts},
        {"Starting noise%,angle:", &TLevel::StartAngleNoise},
        {"Angle noise %:", &TLevel::AngleNoise},
        {"Dir. noise %:", &TLevel::DirNoise},
        {"Child min.:", &TLevel::ChildMin},
        {"Child max.:", &TLevel::ChildMax},
        {"Size:", &TLevel::LeafSize},
        {"Dist to branch:", &TLevel::LeafDist},
        {"Dist. noise %:", &TLevel::LeafDistNoise},
        {"Number:", &TLevel::LeafNumber},
    };
    return fields;
}

const std::map<std::string, TProfile TLevel::*>& profileOfCaption() {
    // A caption that is also a key in numberOfCaption, such as "Size:", belongs to a row with both
    // a box and a thumbnail, and the two store into different fields of the level.
    static const std::map<std::string, TProfile TLevel::*> profiles{
        {"Max diameter:", &TLevel::DiameterProfile},
        {"% of parent diameter:", &TLevel::DiameterProfile},
        {"Length:", &TLevel::LengthProfile},
        {"Starting noise%,angle:", &TLevel::StartAngleProfile},
        {"Angle profile:", &TLevel::AngleProfile},
        {"Angle noise %:", &TLevel::AngleNoiseProfile},
        {"Starting dir.:", &TLevel::StartDirProfile},
        {"Dir. profile:", &TLevel::DirProfile},
        {"Dir. noise %:", &TLevel::DirNoiseProfile},
        {"Child distribution:", &TLevel::ChildProfile},
        {"Size:", &TLevel::LeafSizeProfile},
        {"Dist to branch:", &TLevel::LeafDistProfile},
        {"Angle:", &TLevel::LeafAngleProfile},
        {"Direction:", &TLevel::LeafDirProfile},
        {"Number:", &TLevel::LeafProfile},
    };
    return profiles;
}

// Every field as text, in stored order.
std::vector<std::pair<std::string, std::string>> fieldsOf(const TLevel& lv) {
    std::vector<std::pair<std::string, std::string>> out;
    visitLevelFields(lv, [&out](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        std::string text;
        if constexpr (std::is_same_v<T, TProfile>) {
            // The cells are copied as raw characters, which need not be printable but compare
            // exactly. The sum is appended so that two profiles with equal cells and different
            // sums still count as different.
            text.assign(field.values.begin(), field.values.end());
            text += " sum " + std::to_string(field.sum);
        } else if constexpr (std::is_same_v<T, LinkSlot>) {
            text = std::to_string(field.raw);
        } else if constexpr (std::is_same_v<T, double>) {
            text = formatShortest(field);
        } else {
            text = std::to_string(field);
        }
        out.emplace_back(name, text);
    });
    return out;
}

// The names of the fields in which two levels differ.
std::vector<std::string> differences(const TLevel& a, const TLevel& b) {
    const auto fa = fieldsOf(a);
    const auto fb = fieldsOf(b);
    std::vector<std::string> out;
    // Both lists come from the same visitor, so index i is the same field in each and only the
    // texts need comparing.
    for (std::size_t i = 0; i < fa.size(); ++i)
        if (fa[i].second != fb[i].second)
            out.push_back(fa[i].first);
    return out;
}

TEST_F(WindowTest, ATreeTypedInIsSavedAndReadBackFieldByField) {
    addLevels(3);
    PropertyPage& p = page();
    std::vector<TLevel> expected;
    // The counter runs on through tabs and levels and is never reset, so no two boxes are given
    // the same number. A value stored into the wrong field or level then shows up as a difference.
    int n = 1;
    for (int level = 0; level < 3; ++level) {
        selectLevel(level);
        // Starting from the stored level means that whatever the page has no control for, such as
        // the sums of the profiles, is expected to stay as it was.
        TLevel want = model.levels[level];
        for (int tab = 0; tab < 7; ++tab) {
            chooseTab(tab);
            const QLabel* labels[] = {p.rowCaptions[0], p.rowCaptions[1], p.rowCaptions[2]};
            QLineEdit* edits[] = {p.rowEdits[0], p.rowEdits[1], p.rowEdits[2]};
            TImageX* images[] = {p.rowThumbnails[0], p.rowThumbnails[1], p.rowThumbnails[2]};
            const QWidget* panels[] = {p.rowPanels[0], p.rowPanels[1], p.rowPanels[2]};
            QLineEdit* last_typed = nullptr;
            for (int r = 0; r < 3; ++r) {
                if (!edits[r]->isVisibleTo(&p))
                    continue;
                const std::string caption = labels[r]->text().toStdString();
                ASSERT_TRUE(numberOfCaption().contains(caption)) << caption;
                std::visit(
                    [&](auto field) {
                        using T = std::remove_reference_t<decltype(want.*field)>;
                        // The rows captioned "noise %" take whole numbers only, even where the
                        // field is a double; the rest of the doubles get a fraction. With n at 2,
                        // "Max diameter:" is typed as 2.25. "Starting noise%,angle:" has no space
                        // before its percent sign, so it gets a fraction too.
                        const bool whole = !std::is_same_v<T, double> ||
                                           caption.find("noise %") != std::string::npos;
                        // With 15 number boxes on each of three levels and 41 drawn profiles, n
                        // ends at 87, so -n still fits an int8_t.
                        ++n;
                        if constexpr (std::is_same_v<T, double>)
                            want.*field = whole ? n : n + 0.25;
                        else
                            want.*field = static_cast<T>(-n);
                        const std::string typed = std::is_same_v<T, double>
                                                      ? formatGeneral(want.*field)
                                                      : std::to_string(want.*field);
                        typeInto(edits[r], QString::fromStdString(typed));
                    },
                    numberOfCaption().at(caption));
                last_typed = edits[r];
            }
            // Return in one box stores the whole tab, so it is pressed once, after the last
            // visible box is filled.
            if (last_typed != nullptr)
                QTest::keyClick(last_typed, Qt::Key_Return);
            for (int r = 0; r < 3; ++r) {
                if (!panels[r]->isVisibleTo(&p))
                    continue;
                const std::string caption = labels[r]->text().toStdString();
                ASSERT_TRUE(profileOfCaption().contains(caption)) << caption;
                ProfileValues drawn;
                // The cells climb by 3 and wrap so that they stay within 0 to 200, and n shifts
                // the whole pattern. For n = 4 the cells start 52, 55, 58, and a sum of 202
                // becomes 1.
                for (std::size_t i = 0; i < drawn.size(); ++i)
                    drawn[i] = static_cast<uint8_t>((n * 13 + i * 3) % 201);
                ++n;
                (want.*profileOfCaption().at(caption)).values = drawn;
                // The answer has to be queued before the click, because the click opens the editor
                // at once.
                profile_editor.answers.push_back(drawn);
                QTest::mouseClick(images[r], Qt::LeftButton);
            }
            if (p.absoluteAngleBox->isVisibleTo(&p)) {
                // A click toggles the box, so expecting true relies on new levels starting with
                // both flags off. The same box serves the Angle tab (2) and the Direction tab (3).
                QTest::mouseClick(p.absoluteAngleBox, Qt::LeftButton);
                (tab == 2 ? want.AbsoluteAngle : want.AbsoluteDir) = true;
            }
            if (p.leafTypeBox->isVisibleTo(&p)) {
                p.leafTypeBox->setCurrentIndex(7);
                // Setting the index from code does not emit activated, which Qt keeps for picks by
                // the user, so the test emits it itself. Type 7 is an ordinary leaf; 9 and 10
                // could bring up the leaf editor.
                emit p.leafTypeBox->activated(7);
                want.LeafType = 7;
            }
        }
        // The streamed at(0) is evaluated only when the assertion fails, so an empty message list
        // does no harm here.
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
        // This check covers the path from the page to the model alone, so a mistake there is not
        // taken for one in the file.
        EXPECT_EQ(differences(model.levels[level], want), std::vector<std::string>{})
            << "level " << level + 1;
        expected.push_back(want);
    }
    // Level 1's length profile holds the user leaf; every other profile was drawn.
    EXPECT_EQ(profile_editor.calls.size(), 3u * 14 - 1);

    const QString file = saveAs("typed.dat");

    // The second window gets its own model, dialogs and settings file, so the numbers can reach it
    // only through the saved file. The model and dialogs are declared first and therefore outlive
    // the window.
    Model second_model{Random(7)};
    ScriptedDialogs second_dialogs;
    MainWindow second(second_model, second_dialogs, help, path("second.ini"));
    second_dialogs.open_answers.push_back(FileAnswer{file, 1});
    second.filePage().getClicked();
    ASSERT_TRUE(second_dialogs.messages.empty());
    // The count is asserted before the loop indexes the levels.
    ASSERT_EQ(second_model.levels.CountLevels(), 3);
    // The comparison is with what was typed, not with the first model, so a value changed on the
    // way out or on the way in is caught under its field's name.
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(
            differences(second_model.levels[level], expected[static_cast<std::size_t>(level)]),
            std::vector<std::string>{})
            << "level " << level + 1;
}

}  // namespace
}  // namespace vimble::ui::testing
