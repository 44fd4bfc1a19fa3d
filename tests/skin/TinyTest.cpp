// Every skinned control painted at tiny sizes: nothing divides by zero or reads outside a picture.
#include <gtest/gtest.h>

#include "SampleWindow.h"
#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKForm.h"

TEST(SkinTiny, EveryControlPaintsAtTinySizes) {
    for (TSKUIStyle style : AllStyles) {
        TSKLib lib;
        ApplyStyle(lib, style, clWhite, clBlack);
        TSampleWindow w = MakeSampleWindow(&lib, "Tiny");
        w.Window->show();
        for (QSize s : {QSize(1, 1), QSize(2, 3), QSize(7, 5), QSize(30, 12)}) {
            w.Window->resize(s);
            for (QWidget *c : w.Frame->Body()->findChildren<QWidget *>())
                c->resize(s);
            Render(w.Window);
            for (QWidget *c : w.Frame->Body()->findChildren<QWidget *>())
                Render(c);
        }
        delete w.Window;
    }
}
