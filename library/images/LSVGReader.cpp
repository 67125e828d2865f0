/*
 * Loads an SVG document into an XML tree and walks it to fill a vector image with shapes. OpenText
 * must come first; Read then settles the size through GetSVGInfo, walks the tree with
 * DecodeSVGElement and ends with FinalizeSVG. For a node it decodes, the walk pushes a record that
 * inherits from the parent's, DecodeChild picks the handler by element name, and the pop hands
 * text position and gradient stops back. Handlers share the top record, the id map, the work and
 * clip paths and the bounding box. Shapes passed to Emit get their paint, stroke and clip from the
 * top record before they join the image.
 */
#include "library/images/LSVGReader.h"

#include "mac/drawing/LImagePainter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "library/core/LFile.h"

namespace {

// Sizes whose magnitude is at or below this are treated as zero, that is, as not given.
constexpr float kSVGReaderEpsilon = 1.1920929e-7f;

// Commas and white space count the same and runs of them are skipped, so "10,20", "10 20" and "10
// , 20" read alike.
bool SVGIsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r';
}

const char* SVGName(const LXMLElement& node)
{
    return node.name ? node.name : "";
}

// The node's text cut to 259 bytes, trimmed of white space.
void SVGNodeText(const LXMLElement& node, char* out)
{
    const char* text = node.GetElementData();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    uint64_t n = std::strlen(text);
    // The caller's buffer must hold 260 bytes, 259 of text and the ending zero. The cut comes
    // after the leading trim and before the trailing one.
    if (n > 259)
        n = 259;
    std::memcpy(out, text, n);
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t' || out[n - 1] == '\n' || out[n - 1] == '\r'))
        --n;
    out[n] = 0;
}

// Copies as much as fits and ends it with a zero. The argument room is the full size of the buffer
// and must be at least 1, since room - 1 would wrap around for 0.
void SVGCopyText(char* to, const char* from, uint64_t room)
{
    uint64_t n = std::strlen(from);
    if (n > room - 1)
        n = room - 1;
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Rounded half away from zero, held inside the int range (a hostile
// document can put its content at 1e38).
int SVGRoundToInt(float v)
{
    // Not-a-number is the one value that differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    // Done in double because a float cannot hold 2147483647 exactly, which would blur the limits
    // below. 2.5 gives 3, -2.5 gives -3 and 1e38 gives 2147483647.
    const double r = std::round(double(v));
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483647.0)
        return -2147483647;
    return int(r);
}

}  // namespace

// ---- tokenizer ----

char LSVGTokenizer::GetCommand(char previous)
{
    while (SVGIsSeparator(*m_text))
        ++m_text;
    const char c = *m_text;
    // Stays false when the command is implied, which lets a caller tell a repeated command from a
    // written one.
    m_letter = false;
    // Has to come before strchr, which also finds the terminating zero of its list and would
    // report the end of the text as a command.
    if (c == 0)
        return 0;
    if (std::strchr("MmZzLlHhVvCcSsQqTtAaFfPp", c)) {
        ++m_text;
        m_letter = true;
        return c;
    }
    // More coordinates after a moveto are lines: in "M 0 0 10 10" the second pair is read as L.
    // Other commands repeat themselves. Nothing but separators is consumed on this path, so the
    // caller has to move on by reading arguments.
    if (previous == 'M')
        return 'L';
    if (previous == 'm')
        return 'l';
    return previous;
}

// Reads one number and the separators after it. Without a digit it returns false, leaves value
// alone and moves past leading separators only, so the offending character is still next.
bool LSVGTokenizer::_GetArg(float& value)
{
    while (SVGIsSeparator(*m_text))
        ++m_text;
    char buffer[260];
    int n = 0;
    bool point = false, exponent = false, digits = false;
    const char* p = m_text;
    for (;;) {
        const char c = *p;
        bool take = false;
        if (c >= '0' && c <= '9') {
            take = true;
            // A sign is part of the number at its start or right after the exponent letter;
            // elsewhere it begins the next one, so "10-5" gives 10 and then -5.
            digits = true;
        } else if ((c == '+' || c == '-') && (n == 0 || buffer[n - 1] == 'e' || buffer[n - 1] == 'E')) {
            take = true;
        } else if (c == '.' && !point && !exponent) {
            take = true;
            // A second point ends the number: "1.5.5" gives 1.5 and then .5.
            point = true;
        } else if ((c == 'e' || c == 'E') && digits && !exponent) {
            // Only an exponent when a digit (or sign and digit) follows.
            const char d = p[1];
            const char d2 = (d == '+' || d == '-') ? p[2] : d;
            if (d2 >= '0' && d2 <= '9') {
                take = true;
                exponent = true;
            }
        }
        if (!take)
            break;
        // Characters past the buffer are dropped, yet p still moves over them, so the tail of a
        // very long number is not read as another one.
        if (n < 259)
            buffer[n++] = c;
        ++p;
    }
    if (!digits)
        return false;
    buffer[n] = 0;
    value = std::strtof(buffer, nullptr);
    m_text = p;
    while (SVGIsSeparator(*m_text))
        ++m_text;
    return true;
}

// ---- records ----

void LSVGAttribute::AssignFromParent(const LSVGAttribute& p)
{
    // The link and the two brushes belong to the record and are not inherited:
    // CreateFillStrokeBrushInfo builds brushes from the paint settings copied below. The copy is
    // field by field, so a new field that children should inherit has to be added here.
    LSVGAttribute* link = next;
    const LBrushInfo fill = fillBrush;
    const LBrushInfo stroke = strokeBrush;
    width = p.width;
    height = p.height;
    for (int i = 0; i < 4; ++i) {
        viewBox[i] = p.viewBox[i];
        elementBox[i] = p.elementBox[i];
    }
    viewBoxSet = p.viewBoxSet;
    mode = p.mode;
    units = p.units;
    // The id is passed down like the rest, and CopyGeneralAttributes uses it as the shape's name,
    // so an element that sets none carries its ancestor's.
    id = p.id;
    href = p.href;
    hrefIsLocal = p.hrefIsLocal;
    url = p.url;
    fillUrl = p.fillUrl;
    strokeUrl = p.strokeUrl;
    clipped = p.clipped;
    textInClip = p.textInClip;
    fillOn = p.fillOn;
    fillFromUrl = p.fillFromUrl;
    strokeOn = p.strokeOn;
    strokeFromUrl = p.strokeFromUrl;
    fillColour = p.fillColour;
    fillRule = p.fillRule;
    strokeColour = p.strokeColour;
    strokeWidth = p.strokeWidth;
    transform = p.transform;
    x = p.x;
    y = p.y;
    rotate = p.rotate;
    lineJoin = p.lineJoin;
    miterLimit = p.miterLimit;
    lineCap = p.lineCap;
    dashStyle = p.dashStyle;
    dashArray = p.dashArray;
    cx = p.cx;
    cy = p.cy;
    r = p.r;
    fx = p.fx;
    fy = p.fy;
    rx = p.rx;
    ry = p.ry;
    x1 = p.x1;
    y1 = p.y1;
    x2 = p.x2;
    y2 = p.y2;
    inText = p.inText;
    tspanSeen = p.tspanSeen;
    inTextPath = p.inTextPath;
    textAnchor = p.textAnchor;
    std::memcpy(fontFamily, p.fontFamily, sizeof fontFamily);
    fontWeight = p.fontWeight;
    fontSize = p.fontSize;
    underline = p.underline;
    italic = p.italic;
    lineThrough = p.lineThrough;
    pathOffsetX = p.pathOffsetX;
    pathOffsetY = p.pathOffsetY;
    pathDistance = p.pathDistance;
    // These lists start empty in the child. Inside a text, what the parent has left over becomes
    // the child's inherited values, and Pop returns what remains of them.
    for (int i = 0; i < 5; ++i) {
        own[i].Clear();
        leftover[i].Clear();
        inherited[i].Clear();
        if (p.inText)
            inherited[i].AppendRest(p.leftover[i]);
    }
    stops = p.stops;
    gradientType = p.gradientType;
    spreadMethod = p.spreadMethod;
    gradientTransform = p.gradientTransform;
    aspectAlignment = p.aspectAlignment;
    aspectDefer = p.aspectDefer;
    aspectMeet = p.aspectMeet;
    imageEmbedded = p.imageEmbedded;
    imageCodec = p.imageCodec;
    next = link;
    fillBrush = fill;
    strokeBrush = stroke;
}

// Puts a new record on top, filled from the one below if there is one; the first keeps its
// defaults. When memory runs out it returns false and the stack is unchanged.
bool LSVGAttributeStack::Push()
{
    LSVGAttribute* record = new (std::nothrow) LSVGAttribute;
    if (!record)
        return false;
    if (m_top)
        record->AssignFromParent(*m_top);
    record->next = m_top;
    m_top = record;
    ++m_depth;
    return true;
}

// Besides dropping the top record, this passes state upwards that later siblings need: the text
// position and leftover values, the stops and the progress along a text path. An empty stack is
// left as it is.
void LSVGAttributeStack::Pop()
{
    LSVGAttribute* popped = m_top;
    if (!popped)
        return;
    m_top = popped->next;
    --m_depth;
    if (m_top && m_top->inText) {
        for (int i = 0; i < 5; ++i) {
            m_top->leftover[i].Clear();
            m_top->leftover[i].AppendRest(popped->inherited[i]);
        }
        // The pen position continues after the span.
        m_top->x = popped->x;
        m_top->y = popped->y;
    }
    // This is how a stop element's entry reaches its gradient. It happens for all elements, so a
    // list emptied in a child is emptied in the parent too.
    if (m_top)
        m_top->stops = popped->stops;
    if (m_top && m_top->inTextPath) {
        // Lets the text that follows go on along the path from where the child ended.
        m_top->pathOffsetX = popped->pathOffsetX;
        m_top->pathOffsetY = popped->pathOffsetY;
        m_top->pathDistance = popped->pathDistance;
    }
    delete popped;
}

// Frees the records without passing anything upwards, unlike a series of Pop calls.
void LSVGAttributeStack::Clear()
{
    while (m_top) {
        LSVGAttribute* record = m_top;
        m_top = record->next;
        delete record;
    }
    m_depth = 0;
}

// ---- reader ----

LSVGReaderBase::LSVGReaderBase(int dpi) : m_dpi(dpi) {}

// Sets the folder that linked pictures may come from. Without a usable path it is left empty, and
// linked pictures are then refused while embedded ones are still read.
void LSVGReaderBase::SetDocumentPath(const char* path)
{
    if (!path || !path[0] || !LFile::_GetFolderFromPath(m_documentFolder, path))
        m_documentFolder[0] = 0;
}

LSVGReaderBase::~LSVGReaderBase()
{
    delete m_measure;
    m_clipPath.Clear();
    m_workPath.Clear();
    m_classRules.Clear();
    m_idMap.Clear();
    m_stack.Clear();
}

// Builds the XML tree in m_root, which Read walks later. A null text is taken as an empty
// document, and being stopped is the one outcome reported as other than done.
LProcessResult LSVGReaderBase::OpenText(LProcessInterface& job, const char* text)
{
    if (job.IsToStop())
        return LProcessResultStopped;
    LXMLLoaderTemplate<char> loader(text ? text : "", m_parseError, &job);
    // Parse errors do not fail: what the loader built is decoded.
    m_root.LoadData(loader);
    return loader.IsStopped() ? LProcessResultStopped : LProcessResultDone;
}

// Finds ids registered so far, which happens as an element's attributes are decoded, so a
// reference to a later element can give null. The result points into the tree under m_root and is
// not the caller's to free.
const LXMLElement* LSVGReaderBase::FindId(const char* id) const
{
    const auto* node = m_idMap.FindNode(LStringLongKeyTemplate<char>(id));
    return node && node->value ? *node->value : nullptr;
}

// A first pass over the root's direct children that finds the size and the title without drawing
// the content. The result is kept, so later calls return at once.
const LSVGInfo& LSVGReaderBase::GetSVGInfo()
{
    if (m_infoDone || m_info.sizeKnown)
        return m_info;
    m_infoDone = true;
    for (const LXMLElement* node = m_root.children.GetHead(); node; node = node->next) {
        // DecodeSVGElementSvg works on the top record, so one has to be pushed even for this short
        // pass.
        if (!m_stack.Push())
            break;
        const char* name = SVGName(*node);
        if (std::strcmp(name, "svg") == 0) {
            DecodeSVGElementSvg(*node);
        } else if (std::strcmp(name, "title") == 0) {
            char text[260];
            SVGNodeText(*node, text);
            SVGCopyText(m_info.title, text, sizeof m_info.title);
        }
        m_stack.Pop();
    }
    // The pass registers ids only to decode; the walk registers them again
    // in document order.
    m_idMap.Clear();
    m_classRules.Clear();
    return m_info;
}

// Runs in the size pass and again in the walk, as well as for nested svg elements. Percentages are
// resolved before the size is judged.
void LSVGReaderBase::DecodeSVGElementSvg(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    ConvertPercentToReal();
    LSVGAttribute* a = m_stack.Top();
    if (a->viewBoxSet) {
        for (int i = 0; i < 4; ++i)
            m_info.viewBox[i] = a->viewBox[i];
        // A missing size is taken from the view box: a viewBox of 0 0 300 150 without width and
        // height gives 300 by 150.
        if (std::fabs(a->width.value) <= kSVGReaderEpsilon)
            a->width.value = a->viewBox[2];
        if (std::fabs(a->height.value) <= kSVGReaderEpsilon)
            a->height.value = a->viewBox[3];
    }
    // A negative (or not finite) size is an error of the document: it
    // counts as not given, so that no image gets a negative size.
    if (!(a->width.value >= 0) || !std::isfinite(a->width.value))
        a->width.value = 0;
    // Written as a negated comparison so that not-a-number is caught as well; the finite test adds
    // infinity.
    if (!(a->height.value >= 0) || !std::isfinite(a->height.value))
        a->height.value = 0;
    CreateFillStrokeBrushInfo();
    // The first size found stays, so a nested svg cannot replace it. Fractions are cut: a width of
    // 99.7 gives 99.
    if (!m_info.sizeKnown && (m_info.width == 0 || m_info.height == 0)) {
        m_info.width = SVGRoundToInt(std::trunc(a->width.value));
        m_info.height = SVGRoundToInt(std::trunc(a->height.value));
        if (m_info.width != 0 && m_info.height != 0) {
            m_info.sizeKnown = true;
        } else {
            if (m_info.width == 0)
                m_info.width = 1024;
            if (m_info.height == 0)
                m_info.height = 768;
        }
    }
}

// Appends the document's content to the caller's image. If the walk fails or is stopped, what was
// appended so far stays in the image, but its size and view box are not set.
LProcessResult LSVGReaderBase::Read(LProcessInterface& job, LVectorImage* image)
{
    if (!image)
        return LProcessResultFailed;
    m_image = image;
    // Must come before the walk, because it clears the id map and the class rules when it ends.
    GetSVGInfo();
    m_job = &job;
    const LProcessResult result = DecodeSVGElement(m_root);
    // The job belongs to the caller, so the pointer is not kept past the walk it can stop.
    m_job = nullptr;
    if (result != LProcessResultDone)
        return result;
    FinalizeSVG();
    return LProcessResultDone;
}

// Runs after the walk, because a document without a size takes the right and bottom edges of the
// box that the drawn elements have widened.
void LSVGReaderBase::FinalizeSVG()
{
    if (!m_info.sizeKnown) {
        // The box's right and bottom start at 0, so they never go below it.
        m_info.width = SVGRoundToInt(m_box[2]);
        m_info.height = SVGRoundToInt(m_box[3]);
        m_info.sizeKnown = true;
    }
    m_image->width = float(m_info.width);
    m_image->height = float(m_info.height);
    for (int i = 0; i < 4; ++i)
        m_image->viewBox[i] = m_info.viewBox[i];
    m_image->millimetresPerPixelX = 0.2645833f;
    m_image->millimetresPerPixelY = 0.2645833f;
}

LProcessResult LSVGReaderBase::DecodeSVGElement(const LXMLElement& element)
{
    // Tested once per level of nesting. No job is set outside Read's walk, so the pointer may be
    // null.
    if (m_job && m_job->IsToStop())
        return LProcessResultStopped;
    // Nesting multiplied by references could run the stack out.
    if (m_walkDepth >= kLSVGMaxWalkDepth)
        return LProcessResultFailed;
    // Lowers the depth again on whichever return is taken, including the early ones inside the
    // loop.
    struct DepthScope {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } scope(m_walkDepth);
    LProcessResult result = LProcessResultDone;
    for (const LXMLElement* node = element.children.GetHead(); node; node = node->next) {
        const char* name = SVGName(*node);
        char text[260];
        // The text serves just to recognise blank nodes: white space between elements has neither
        // a name nor text and gets no record.
        SVGNodeText(*node, text);
        if (!name[0] && !text[0])
            continue;
        // Pushed before decoding, so what a handler sets stays with this element and its children
        // and does not spill over to siblings.
        if (!m_stack.Push())
            return LProcessResultFailed;
        bool walkChildren = true;
        const LProcessResult own = DecodeChild(*node, walkChildren);
        if (own != LProcessResultDone || std::strcmp(name, "use") == 0 || std::strcmp(name, "g") == 0 ||
            std::strcmp(name, "symbol") == 0 || std::strcmp(name, "clipPath") == 0 ||
            std::strcmp(name, "linearGradient") == 0 || std::strcmp(name, "radialGradient") == 0)
            result = own;
        // Handlers that go through the children themselves turn walkChildren off; walking them
        // here too would decode them twice.
        if (walkChildren && result == LProcessResultDone)
            result = DecodeSVGElement(*node);
        // Read now, since Pop deletes the record.
        const bool poppedClipped = m_stack.Top()->clipped;
        m_stack.Pop();
        LSVGAttribute* top = m_stack.Top();
        if (std::strcmp(name, "tspan") == 0 && top && top->inText)
            top->tspanSeen = true;
        if (std::strcmp(name, "textPath") == 0) {
            // Whatever the text path left here must not run into the next outline or clip.
            m_workPath.Clear();
        }
        if (top) {
            // The clip ends with the element that brought it in. While the parent is clipped as
            // well, the path is still needed.
            if (poppedClipped && !top->clipped)
                m_clipPath.Clear();
            if (std::strcmp(name, "text") == 0 && top->clipped)
                top->textInClip = true;
        }
    }
    return result;
}

// Picks the handler by element name and tells the caller through walkChildren whether the children
// are still to be walked. An unknown element is no error: it counts as done and its children are
// decoded as usual.
LProcessResult LSVGReaderBase::DecodeChild(const LXMLElement& node, bool& walkChildren)
{
    const char* name = SVGName(node);
    LSVGAttribute* a = m_stack.Top();
    walkChildren = true;
    if (std::strcmp(name, "svg") == 0) {
        DecodeSVGElementSvg(node);
    } else if (std::strcmp(name, "title") == 0 || std::strcmp(name, "metadata") == 0) {
    } else if (std::strcmp(name, "defs") == 0) {
        // Records below inherit the mode, so elements inside are decoded without being drawn and
        // wait for a reference.
        a->mode = LSVGAttribute::kModeDefinition;
    } else if (std::strcmp(name, "style") == 0) {
        DecodeSVGElementStyle(node);
    } else if (std::strcmp(name, "use") == 0) {
        walkChildren = false;
        return DecodeSVGElementUse(node);
    } else if (std::strcmp(name, "path") == 0) {
        DecodeSVGElementPath(node);
    } else if (std::strcmp(name, "line") == 0) {
        DecodeSVGElementLine(node);
    } else if (std::strcmp(name, "rect") == 0) {
        DecodeSVGElementRect(node);
    } else if (std::strcmp(name, "circle") == 0) {
        DecodeSVGElementEllipse(node, true);
    } else if (std::strcmp(name, "ellipse") == 0) {
        DecodeSVGElementEllipse(node, false);
    } else if (std::strcmp(name, "polyline") == 0) {
        DecodeSVGElementPoly(node, false);
    } else if (std::strcmp(name, "polygon") == 0) {
        DecodeSVGElementPoly(node, true);
    } else if (std::strcmp(name, "g") == 0 || std::strcmp(name, "symbol") == 0) {
        walkChildren = false;
        return DecodeSVGElementSymbol(node);
    } else if (std::strcmp(name, "text") == 0 || std::strcmp(name, "tspan") == 0) {
        a->inText = true;
        a->tspanSeen = false;
        // The second letter tells tspan from text, the two names that reach this branch.
        DecodeSVGElementText(node, name[0] == 't' && name[1] == 's');
    } else if (!name[0]) {
        // Character data after a span continues the text as a span of its
        // own.
        if (a->inText && a->tspanSeen && node.data && node.data[0])
            DecodeSVGElementText(node, true);
    } else if (std::strcmp(name, "tref") == 0) {
        DecodeSVGElementTref(node);
    } else if (std::strcmp(name, "textPath") == 0) {
        a->inTextPath = true;
        DecodeSVGElementTextPath(node);
    } else if (std::strcmp(name, "clipPath") == 0) {
        // Outside defs its children draw as ordinary elements; inside,
        // they are only registered.
        walkChildren = a->mode == LSVGAttribute::kModeDefinition;
        return DecodeSVGElementClipPath(node);
    } else if (std::strcmp(name, "linearGradient") == 0 || std::strcmp(name, "radialGradient") == 0) {
        walkChildren = false;
        return DecodeSVGElementGradient(node, name[0] == 'r');
    } else if (std::strcmp(name, "stop") == 0) {
        DecodeSVGElementStop(node);
    } else if (std::strcmp(name, "image") == 0) {
        DecodeSVGElementImage(node);
    } else if (std::strcmp(name, "mask") == 0) {
        // The whole subtree is passed over, and ids inside it are not registered here.
        walkChildren = false;
    }
    return LProcessResultDone;
}

// Handles groups and symbols. Lengths are made real before the brushes are built and before the
// children are walked, so children inherit plain numbers and not percentages of some other box. In
// definition mode nothing but the attributes is read.
LProcessResult LSVGReaderBase::DecodeSVGElementSymbol(const LXMLElement& element)
{
    DecodeSVGElementAttribute(element, false);
    if (!InPathOrDrawMode())
        return LProcessResultDone;
    ConvertPercentToReal();
    CreateFillStrokeBrushInfo();
    return DecodeSVGElement(element);
}

bool LSVGReaderBase::InPathOrDrawMode() const
{
    const LSVGAttribute* a = m_stack.Top();
    return a && (a->mode == LSVGAttribute::kModePath || a->mode == LSVGAttribute::kModeDraw);
}

// Applies an element's attributes to the top record in two passes: first everything but transform,
// then transform, so that it is decoded last whatever order the table yields.
void LSVGReaderBase::DecodeSVGElementAttribute(const LXMLElement& element, bool stopAllowed)
{
    using Tree = LXMLElement::AttributeTable::Tree;
    const Tree& tree = element.attributes.GetTree();
    const char* elementName = SVGName(element);
    for (int pass = 0; pass < 2; ++pass) {
        for (Tree::Node* n = tree.First(); n; n = Tree::Next(n)) {
            const char* name = n->key.GetString();
            const bool isTransform = std::strcmp(name, "transform") == 0;
            if (isTransform != (pass == 1))
                continue;
            const char* value = n->value ? n->value->GetString() : "";
            // The first element with an id keeps it; later duplicates are ignored. An element
            // decoded again through a reference is found here and not added twice.
            if (std::strcmp(name, "id") == 0 && !FindId(value)) {
                const LXMLElement** slot = new (std::nothrow) const LXMLElement*(&element);
                if (slot)
                    m_idMap.Add(LStringLongKeyTemplate<char>(value), slot);
            }
            DecodeSVGElementAttribute(name, value, elementName, stopAllowed);
        }
    }
}

// The reference for lengths that are neither horizontal nor vertical, such as a radius or stroke
// width: 300 by 400 gives about 353.55, and a square gives its own side.
float LSVGReaderBase::GetBoundingBoxLength(float w, float h) const
{
    return std::sqrt((w * w + h * h) / 2.0f);
}

// Turns fractions into lengths, 0.5 of a width of 200 into 100. The flag is cleared on the way, so
// a second call changes nothing.
void LSVGReaderBase::ConvertPercentToReal()
{
    LSVGAttribute* a = m_stack.Top();
    LSVGLength* horizontal[] = {&a->width, &a->x, &a->cx, &a->fx, &a->rx, &a->x1, &a->x2};
    LSVGLength* vertical[] = {&a->height, &a->y, &a->cy, &a->fy, &a->ry, &a->y1, &a->y2};
    LSVGLength* other[] = {&a->strokeWidth, &a->r};
    bool any = false;
    for (LSVGLength* l : horizontal)
        any |= l->isPercent;
    for (LSVGLength* l : vertical)
        any |= l->isPercent;
    for (LSVGLength* l : other)
        any |= l->isPercent;
    if (!any)
        return;
    float w, h;
    if (a->units == 1) {
        w = a->elementBox[2];
        h = a->elementBox[3];
        // An element box without any extent would shrink the lengths to zero, so the record's own
        // width and height stand in.
        if (std::fabs(w) <= kSVGReaderEpsilon && std::fabs(h) <= kSVGReaderEpsilon) {
            w = a->width.value;
            h = a->height.value;
        }
    } else {
        w = a->viewBox[2];
        h = a->viewBox[3];
    }
    // All references are settled before the first length is changed, since width and height are
    // themselves among the lengths converted.
    const float d = GetBoundingBoxLength(w, h);
    auto apply = [](LSVGLength* l, float reference) {
        if (l->isPercent) {
            l->value *= reference;
            l->isPercent = false;
        }
    };
    for (LSVGLength* l : horizontal)
        apply(l, w);
    for (LSVGLength* l : vertical)
        apply(l, h);
    for (LSVGLength* l : other)
        apply(l, d);
}

// Widens the document's box by a point and half the stroke width around it, after the record's
// transform. Untransformed, the point 10, 10 with a stroke of 4 covers 8 to 12 both ways.
void LSVGReaderBase::UpdateSVGBoundingBox(const LPointTemplate<float>& p)
{
    const LSVGAttribute* a = m_stack.Top();
    const float h = a->strokeWidth.value / 2.0f;
    const LPointTemplate<float> low = a->transform.TransformPoint(p.x - h, p.y - h);
    const LPointTemplate<float> high = a->transform.TransformPoint(p.x + h, p.y + h);
    if (low.x < m_box[0])
        m_box[0] = low.x;
    if (low.y < m_box[1])
        m_box[1] = low.y;
    if (high.x > m_box[2])
        m_box[2] = high.x;
    if (high.y > m_box[3])
        m_box[3] = high.y;
}

// Copies paint, stroke, transform and clip from the top record, so it has to run while the shape's
// own record is still on top and its brushes are built.
void LSVGReaderBase::CopyGeneralAttributes(LVectorImageShape* e)
{
    const LSVGAttribute* a = m_stack.Top();
    e->transform = a->transform;
    SVGCopyText(e->name, a->id.GetString(), sizeof e->name);
    e->stroke.SetDashArray(a->dashArray.GetItems(), a->dashArray.GetCount());
    LVectorImageBrushInfoCopy(e->stroke.brush, a->strokeBrush);
    e->stroke.lineCap = a->lineCap;
    e->stroke.dashStyle = a->dashStyle;
    e->stroke.lineJoin = a->lineJoin;
    e->stroke.miterLimit = a->miterLimit;
    e->stroke.width = a->strokeWidth.value;
    e->stroke.opacity = a->strokeColour.alpha / 255.0f;
    // Lines and polylines get no fill settings; their fill keeps what the element was created
    // with.
    if (e->type != kLVectorImageLine && e->type != kLVectorImagePolyline) {
        LVectorImageBrushInfoCopy(e->fill, a->fillBrush);
        e->spreadMethod = a->spreadMethod;
        e->fillRule = a->fillRule;
        e->units = a->units;
        e->fillOpacity = a->fillColour.alpha / 255.0f;
    }
    if (a->clipped) {
        // The shape needs its own copy, as m_clipPath is cleared when the clipped element ends.
        e->clipPath.Copy(m_clipPath);
        e->hasClipPath = !m_clipPath.IsEmpty();
    }
}

// Takes over the element: it ends up in the image or is deleted, so the caller must not free it. A
// null element is ignored, which lets callers pass on a failed allocation.
void LSVGReaderBase::Emit(LVectorImageElement* element)
{
    if (!element)
        return;
    CopyGeneralAttributes(element);
    if (m_image)
        m_image->Append(element);
    else
        delete element;
}

void LSVGReaderBase::DecodeSVGElementStyle(const LXMLElement& element)
{
    // A missing or empty type counts as CSS; a style sheet of another type is skipped.
    const char* type = element.attributes.GetString("type", nullptr);
    if (type && type[0] && std::strcmp(type, "text/css") != 0)
        return;
    DecodeCSS(element.GetElementData());
    // Rules wrapped in a CDATA section are found as child nodes with this name, not in the
    // element's own text, so both places are read.
    for (const LXMLElement* child = element.children.GetHead(); child; child = child->next)
        if (std::strcmp(SVGName(*child), "![CDATA[") == 0)
            DecodeCSS(child->GetElementData());
}
