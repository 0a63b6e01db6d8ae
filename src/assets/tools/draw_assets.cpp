// Draws the toolbar pictures and the splash picture into PNG files. The PNGs are kept in the
// repository beside assets.qrc; run this again after changing a drawing:
//   corvane-draw-assets <repo>/src/assets/images
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

constexpr int kIcon = 32;

const QColor kDbTop(0x7f, 0xb8, 0xe6);
const QColor kDbBody(0x2f, 0x6f, 0xb2);
const QColor kDbEdge(0x1b, 0x43, 0x6e);

// A database drum: the common element of most pictures.
void drawDrum(QPainter& p, QRectF r)
{
    const qreal capH = r.height() * 0.28;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + capH / 2);
    body.lineTo(r.left(), r.bottom() - capH / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - capH, r.width(), capH), 180, 180);
    body.lineTo(r.right(), r.top() + capH / 2);
    body.closeSubpath();
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, kDbBody.lighter(130));
    g.setColorAt(0.5, kDbBody);
    g.setColorAt(1, kDbBody.darker(130));
    p.setPen(QPen(kDbEdge, 1.2));
    p.setBrush(g);
    p.drawPath(body);
    // Two bands mark the drum's layers.
    p.setBrush(Qt::NoBrush);
    for (qreal f : {0.45, 0.72}) {
        const qreal y = r.top() + (r.height() - capH) * f;
        p.drawArc(QRectF(r.left(), y, r.width(), capH), 180 * 16, 180 * 16);
    }
    p.setBrush(kDbTop);
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), capH));
}

void drawBadge(QPainter& p, QPointF centre, qreal radius, QColor colour)
{
    p.setPen(QPen(colour.darker(150), 1.2));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

void drawArrow(QPainter& p, QPointF from, QPointF to, QColor colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    const qreal head = width * 1.8;
    QPolygonF tip{to + u * head * 0.6, to - u * head + n * head, to - u * head - n * head};
    p.setBrush(colour);
    p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(tip);
}

void iconConnect(QPainter& p)
{
    // A server cabinet and a plug reaching it.
    p.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 1.2));
    QLinearGradient g(4, 0, 18, 0);
    g.setColorAt(0, QColor(0x9a, 0xa4, 0xae));
    g.setColorAt(1, QColor(0x5c, 0x66, 0x70));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3.5, 3.5, 15, 25), 2, 2);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0x2b, 0x30, 0x36));
        p.drawRect(QRectF(6, 7 + i * 6, 10, 3));
        p.setBrush(QColor(0x5d, 0xd3, 0x5d));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(14.5, 8.5 + i * 6), 1, 1);
        p.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 1.2));
    }
    p.setPen(QPen(QColor(0xe0, 0x8a, 0x1e), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(30, 29);
    cable.cubicTo(30, 22, 26, 22, 26, 17);
    p.drawPath(cable);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(QColor(0xf2, 0xb1, 0x3a));
    p.drawRoundedRect(QRectF(22, 10, 8, 8), 1.5, 1.5);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.6));
    p.drawLine(QPointF(22, 12), QPointF(18.5, 12));
    p.drawLine(QPointF(22, 16), QPointF(18.5, 16));
}

void iconCreate(QPainter& p)
{
    // A ledger with a plus: a new account set.
    p.setPen(QPen(QColor(0x6b, 0x3b, 0x12), 1.2));
    QLinearGradient g(0, 0, 24, 0);
    g.setColorAt(0, QColor(0xc8, 0x6a, 0x2a));
    g.setColorAt(1, QColor(0xa0, 0x4e, 0x18));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4.5, 3.5, 19, 25), 2, 2);
    p.setBrush(QColor(0xfb, 0xf3, 0xe0));
    p.drawRect(QRectF(8.5, 6.5, 12, 19));
    p.setPen(QPen(QColor(0x9c, 0xb4, 0xcf), 1));
    for (int y = 10; y <= 23; y += 3)
        p.drawLine(QPointF(10, y), QPointF(19, y));
    drawBadge(p, QPointF(24, 24), 6.5, QColor(0x3c, 0xa0, 0x3c));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 20.5), QPointF(24, 27.5));
    p.drawLine(QPointF(20.5, 24), QPointF(27.5, 24));
}

void iconBackup(QPainter& p)
{
    drawDrum(p, QRectF(2.5, 2.5, 17, 22));
    // A tape box receiving the copy.
    p.setPen(QPen(QColor(0x55, 0x46, 0x2a), 1.2));
    p.setBrush(QColor(0xf0, 0xc8, 0x5a));
    p.drawRoundedRect(QRectF(15.5, 20.5, 14, 9), 1.5, 1.5);
    drawArrow(p, QPointF(25, 3), QPointF(25, 16), QColor(0x2e, 0x9b, 0x3e), 2.6);
}

void iconRestore(QPainter& p)
{
    drawDrum(p, QRectF(2.5, 6.5, 17, 22));
    // A turning arrow: the data coming back.
    p.setPen(QPen(QColor(0xd9, 0x6c, 0x12), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(16, 3, 13, 13);
    p.drawArc(ring, 200 * 16, 250 * 16);
    QPolygonF tip{QPointF(15, 12.5), QPointF(21, 10), QPointF(15, 6)};
    p.setPen(QPen(QColor(0xd9, 0x6c, 0x12), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xd9, 0x6c, 0x12));
    p.drawPolygon(QPolygonF{QPointF(14.2, 7), QPointF(19.8, 9), QPointF(16, 13.5)});
    Q_UNUSED(tip);
}

void iconCheck(QPainter& p)
{
    drawDrum(p, QRectF(2.5, 2.5, 17, 22));
    // A magnifying glass over the drum.
    p.setPen(QPen(QColor(0x4a, 0x33, 0x20), 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24.5, 24.5), QPointF(29.5, 29.5));
    QRadialGradient lens(QPointF(19.5, 18.5), 7);
    lens.setColorAt(0, QColor(255, 255, 255, 230));
    lens.setColorAt(1, QColor(0xcf, 0xe8, 0xff, 200));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(lens);
    p.drawEllipse(QPointF(20.5, 19.5), 6.5, 6.5);
    p.setPen(QPen(QColor(0x2e, 0x9b, 0x3e), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(17.5, 19.5), QPointF(19.8, 22), QPointF(23.5, 17)});
}

void iconUpgrade(QPainter& p)
{
    // A ledger lifted by an arrow.
    p.setPen(QPen(QColor(0x6b, 0x3b, 0x12), 1.2));
    p.setBrush(QColor(0xb8, 0x5e, 0x22));
    p.drawRoundedRect(QRectF(3.5, 13.5, 15, 16), 2, 2);
    p.setBrush(QColor(0xfb, 0xf3, 0xe0));
    p.drawRect(QRectF(6.5, 16.5, 9, 10));
    drawArrow(p, QPointF(24, 29), QPointF(24, 8), QColor(0x24, 0x7b, 0xd6), 3.2);
}

void iconAttach(QPainter& p)
{
    drawDrum(p, QRectF(10.5, 6.5, 19, 23));
    // Two file sheets with a link to the drum.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::white);
    QPolygonF sheet{QPointF(2.5, 2.5), QPointF(10.5, 2.5), QPointF(13.5, 5.5), QPointF(13.5, 16.5),
                    QPointF(2.5, 16.5)};
    p.drawPolygon(sheet);
    p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1));
    for (int y = 7; y <= 14; y += 3)
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    p.setPen(QPen(QColor(0x7a, 0x7a, 0x7a), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 19, 8, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(8, 24, 8, 5), 2.5, 2.5);
}

QImage drawIcon(const std::function<void(QPainter&)>& draw)
{
    QImage image(kIcon, kIcon, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

QImage drawSplash()
{
    const QSize size(480, 300);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x13, 0x3a, 0x63));
    sky.setColorAt(1, QColor(0x0a, 0x1d, 0x33));
    p.fillRect(image.rect(), sky);
    // Faint ledger lines across the background.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int y = 20; y < size.height(); y += 16)
        p.drawLine(0, y, size.width(), y);
    // Three drums, one behind the other.
    p.save();
    p.translate(48, 70);
    p.scale(4.2, 4.2);
    drawDrum(p, QRectF(0.5, 8, 17, 22));
    drawDrum(p, QRectF(12, 4, 17, 22));
    p.restore();
    p.save();
    p.translate(150, 118);
    p.scale(2.4, 2.4);
    drawDrum(p, QRectF(0, 0, 17, 22));
    p.restore();
    QFont title(QStringLiteral("WenQuanYi Micro Hei"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(212, 90, 260, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvane"));
    QFont subtitle(QStringLiteral("WenQuanYi Micro Hei"));
    subtitle.setPixelSize(26);
    p.setFont(subtitle);
    p.setPen(QColor(0xcf, 0xe3, 0xf7));
    p.drawText(QRectF(214, 148, 260, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("数据库工具"));
    QFont small(QStringLiteral("WenQuanYi Micro Hei"));
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0x8f, 0xb0, 0xd0));
    p.drawText(QRectF(0, 262, size.width() - 20, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("账套创建 · 备份 · 恢复 · 检查"));
    p.setPen(QPen(QColor(0xe0, 0x8a, 0x1e), 3));
    p.drawLine(214, 192, 420, 192);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-draw-assets OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char*, void (*)(QPainter&)> icons[] = {
        {"connect.png", iconConnect}, {"create.png", iconCreate}, {"backup.png", iconBackup},
        {"restore.png", iconRestore}, {"check.png", iconCheck},   {"upgrade.png", iconUpgrade},
        {"attach.png", iconAttach},
    };
    bool ok = true;
    for (const auto& [name, draw] : icons)
        ok = drawIcon(draw).save(out.filePath(QString::fromLatin1(name))) && ok;
    ok = drawSplash().save(out.filePath(QStringLiteral("splash.png"))) && ok;
    return ok ? 0 : 1;
}
