// The texts a widget draws, whatever the fonts: a paint device whose engine records
// every text item painted on it instead of drawing pixels.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>

class TTextRecorder final : public QPaintDevice {
public:
    QStringList Texts;

    QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class TEngine final : public QPaintEngine {
    public:
        explicit TEngine(QStringList& Texts) : QPaintEngine(AllFeatures), FTexts(Texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& Item) override { FTexts << Item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& FTexts;
    };
    mutable TEngine FEngine{Texts};
};

// What Widget draws of itself and its children, text item by text item.
inline QStringList DrawnTexts(QWidget& Widget)
{
    TTextRecorder Recorder;
    Widget.render(&Recorder);
    return Recorder.Texts;
}
