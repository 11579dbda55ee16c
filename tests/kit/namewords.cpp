// The words are kept here as UTF-8 text and encoded on request, so that a
// reader of this file sees the names a person would see in the library.
#include "namewords.h"

#include <QTextCodec>

#include <cstdlib>
#include <iterator>

namespace NameWords {

namespace {

// Traditional Chinese, as libraries made on Big5 systems name their entries.
const char *const kTraditionalChinese[] = {
    "門",       "窗",       "椅子",     "桌子",     "沙發",     "床",       "衣櫃",     "書架",
    "馬桶",     "浴缸",     "洗臉盆",   "樹木",     "灌木",     "草地",     "磚牆",     "石材",
    "木紋",     "地磚",     "大理石",   "混凝土",   "鋼筋",     "玻璃",     "屋頂",     "樓梯",
    "電梯",     "扶手",     "欄杆",     "花園",     "植栽",     "停車位",   "指北針",   "剖面符號",
    "標高",     "軸線",     "柱子",     "防火門",   "推拉窗",   "百葉窗",   "雙開門",   "門01",
    "窗02",     "椅子-A",   "餐桌4人",  "會議桌",   "辦公椅",   "冰箱",     "流理台",   "洗衣機",
    "鋼琴",     "汽車",     "人物",     "榕樹",     "松樹",     "竹子",     "花盆",     "功能表",
    "許可證",   "地毯",     "吊燈",     "壁櫥",
};

// Simplified Chinese, as libraries made on GBK systems name their entries.
const char *const kSimplifiedChinese[] = {
    "门",       "窗",       "椅子",     "桌子",     "沙发",     "床",       "衣柜",     "书架",
    "马桶",     "浴缸",     "洗脸盆",   "树木",     "灌木",     "草坪",     "砖墙",     "石材",
    "木纹",     "地砖",     "大理石",   "混凝土",   "钢筋",     "玻璃",     "屋顶",     "楼梯",
    "电梯",     "扶手",     "栏杆",     "花园",     "绿化",     "停车位",   "指北针",   "剖切符号",
    "标高",     "轴线",     "柱子",     "防火门",   "推拉窗",   "百叶窗",   "双开门",   "门01",
    "窗-C2",    "椅子-A",   "餐桌4人",  "会议桌",   "办公椅",   "冰箱",     "灶台",     "洗衣机",
    "钢琴",     "汽车",     "人物",     "榕树",     "松树",     "竹子",     "花盆",     "填充图案",
    "铺装",     "地毯",     "吊灯",     "壁橱",
};

// Japanese, kanji and kana, as libraries made on Shift_JIS systems name their entries.
const char *const kJapanese[] = {
    "ドア",       "窓",         "椅子",       "机",         "ソファ",     "ベッド",     "本棚",       "便器",
    "浴槽",       "洗面台",     "樹木",       "低木",       "芝生",       "レンガ",     "石目",       "木目",
    "タイル",     "大理石",     "コンクリート", "鉄筋",     "ガラス",     "屋根",       "階段",       "エレベーター",
    "手すり",     "庭園",       "植栽",       "駐車場",     "方位記号",   "断面記号",   "通り芯",     "柱",
    "防火戸",     "引違い窓",   "片開き戸",   "両開き扉",   "ドア01",     "窓-A",       "椅子-B",     "食卓4人用",
    "会議机",     "事務椅子",   "冷蔵庫",     "洗濯機",     "自動車",     "人物",       "松",         "桜",
    "竹",         "植木鉢",     "石畳",       "砂利",       "畳",         "襖",         "障子",       "表示記号",
    "照明器具",   "収納棚",     "ソファ-3P",  "カーテン",
};

// Korean Hangul, as libraries made on EUC-KR systems name their entries.
const char *const kKorean[] = {
    "문",         "창문",       "의자",       "책상",       "소파",       "침대",       "옷장",       "책장",
    "변기",       "욕조",       "세면대",     "나무",       "관목",       "잔디",       "벽돌",       "석재",
    "목재",       "타일",       "대리석",     "콘크리트",   "철근",       "유리",       "지붕",       "계단",
    "엘리베이터", "난간",       "정원",       "조경",       "주차장",     "방위표",     "단면기호",   "기둥",
    "방화문",     "미닫이창",   "여닫이문",   "양개문",     "문01",       "창-A",       "의자-B",     "식탁4인",
    "회의탁자",   "사무용의자", "냉장고",     "세탁기",     "자동차",     "사람",       "소나무",     "벚나무",
    "대나무",     "화분",       "해치",       "포장",       "자갈",       "보도블록",   "조명",       "커튼",
    "수납장",     "싱크대",     "가로등",     "벤치",
};

// French, German, Spanish and Portuguese, as libraries made on Windows-1252
// systems name their entries: upper case as often as not, accents kept.
const char *const kWesternEuropean[] = {
    "FENÊTRE",        "Fenêtre",        "Porte-Fenêtre",  "Cheminée",       "Façade",         "Béton",
    "Carrelage",      "Pavé",           "Chêne",          "Hêtre",          "Érable",         "Châssis",
    "Œil-de-bœuf",    "Escalier-Hélice", "Tür",           "TÜR-01",         "Küche",          "Stühle",
    "Schrank-Türen",  "Bäume",          "Gebüsch",        "Fußboden",       "Straße",         "Dachfläche",
    "Rasenfläche",    "Kühlschrank",    "Waschbecken-Ø60", "Baño",          "BAÑO-2",         "Sofá",
    "Jardín",         "Árbol",          "Escalón",        "Pérgola",        "Azulejo",        "Mármol",
    "Cocina-Eléctrica", "Puerta-Baño",  "Janela",         "Porta-Balcão",   "Calçada",        "Árvore",
    "Pavimentação",   "Chão",           "Lâmpada",        "Cerâmica",       "Tijolo-Maciço",  "Portão",
};

struct LanguageWords {
    const char *name;
    const char *codec;
    const char *const *words;
    int count;
};

template<size_t N>
constexpr LanguageWords languageWords(const char *name, const char *codec, const char *const (&words)[N])
{
    return {name, codec, words, int(N)};
}

const LanguageWords &of(Language language)
{
    static const LanguageWords kAll[] = {
        languageWords("Big5Chinese", "Big5", kTraditionalChinese),
        languageWords("GbkChinese", "GBK", kSimplifiedChinese),
        languageWords("ShiftJisJapanese", "Shift_JIS", kJapanese),
        languageWords("EucKrKorean", "EUC-KR", kKorean),
        languageWords("Windows1252Western", "windows-1252", kWesternEuropean),
    };
    return kAll[static_cast<int>(language)];
}

QTextCodec *codecOf(Language language)
{
    QTextCodec *codec = QTextCodec::codecForName(of(language).codec);
    if (!codec)
        std::abort(); // Qt without its CJK codecs: no fixture could be made
    return codec;
}

// A word the encoding cannot hold would turn into '?' without a trace.
QByteArray encoded(QTextCodec *codec, const QString &word)
{
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QByteArray bytes = codec->fromUnicode(word.constData(), word.size(), &state);
    if (state.invalidChars != 0 || codec->toUnicode(bytes) != word)
        std::abort();
    return bytes;
}

// True when bytes, read in a double-byte encoding whose lead bytes are all at
// 0x80 or above, hold a character whose second byte is an ASCII letter.
bool hasAsciiLetterTrail(const QByteArray &bytes, Language language)
{
    for (int i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte < 0x80)
            continue;
        // Shift_JIS stores half-width katakana (0xA1 to 0xDF) in one byte.
        if (language == Language::Japanese && byte >= 0xA1 && byte <= 0xDF)
            continue;
        if (i + 1 == bytes.size())
            break;
        const auto trail = static_cast<unsigned char>(bytes.at(++i));
        if ((trail >= 'A' && trail <= 'Z') || (trail >= 'a' && trail <= 'z'))
            return true;
    }
    return false;
}

} // namespace

const char *languageName(Language language)
{
    return of(language).name;
}

QByteArray codecName(Language language)
{
    return of(language).codec;
}

QStringList words(Language language)
{
    const LanguageWords &all = of(language);
    QStringList list;
    for (int i = 0; i < all.count; ++i)
        list.append(QString::fromUtf8(all.words[i]));
    return list;
}

QList<QByteArray> encodedWords(Language language, int count, int offset)
{
    const LanguageWords &all = of(language);
    QTextCodec *codec = codecOf(language);
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names.append(encoded(codec, QString::fromUtf8(all.words[(offset + i) % all.count])));
    return names;
}

QList<QByteArray> encodedWordsWithAsciiLetterTrail(Language language)
{
    QList<QByteArray> names;
    if (language == Language::WesternEuropean)
        return names;
    for (const QByteArray &name : encodedWords(language, of(language).count))
        if (hasAsciiLetterTrail(name, language))
            names.append(name);
    return names;
}

QList<QByteArray> asciiNames(int count, int offset)
{
    static const char *const kStems[] = {"DOOR", "WIN", "CHAIR", "TABLE", "TREE", "HATCH", "NORTH", "WC", "BED", "CAR"};
    constexpr int kStemCount = int(std::size(kStems));
    QList<QByteArray> names;
    for (int i = offset; i < offset + count; ++i)
        names.append(QByteArray(kStems[i % kStemCount]) + '-' + QByteArray::number(i / kStemCount + 1));
    return names;
}

} // namespace NameWords
