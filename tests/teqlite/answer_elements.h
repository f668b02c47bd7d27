// The elements of an XML answer as a tree, for tests that compare answers
// by their parsed content (attributes in order, texts, child elements).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "teqlite/TeqDomReader.h"

namespace teqtest {

inline std::string local(XMLCh const *text)
{
    return text == nullptr ? std::string() : teq::localText(teq::DomText(text));
}

// One element of an answer: its name, attributes in order, texts and child
// elements.
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // texts and CDATA sections, joined
    std::vector<Element> children;

    std::string attribute(std::string const &n) const
    {
        for (auto const &a : attributes)
            if (a.first == n)
                return a.second;
        return std::string();
    }
    std::string key() const { return name + " " + attribute("OID"); }
    // A reference element: the identifier attributes and nothing else.
    bool isReference() const
    {
        return children.empty() && attributes.size() == 2 && attributes[0].first == "OID" &&
               attributes[1].first == "SessionID";
    }
    bool operator==(Element const &o) const
    {
        return name == o.name && attributes == o.attributes && text == o.text && children == o.children;
    }
};

inline Element elementOf(xercesc::DOMElement const *dom)
{
    Element e;
    e.name = local(dom->getTagName());
    xercesc::DOMNamedNodeMap const *attributes = dom->getAttributes();
    for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i)
        e.attributes.emplace_back(local(attributes->item(i)->getNodeName()),
                                  local(attributes->item(i)->getNodeValue()));
    for (xercesc::DOMNode const *c = dom->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (c->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            e.children.push_back(elementOf(static_cast<xercesc::DOMElement const *>(c)));
        else if (c->getNodeType() == xercesc::DOMNode::TEXT_NODE || c->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE)
            e.text += local(c->getNodeValue());
    }
    return e;
}

// The Objects element of an answer (empty name when there is none).
inline Element objectsOf(std::string const &answer)
{
    xercesc::XercesDOMParser parser;
    xercesc::MemBufInputSource source(reinterpret_cast<XMLByte const *>(answer.data()), answer.size(), "answer", false);
    parser.parse(source);
    EXPECT_EQ(0u, parser.getErrorCount());
    xercesc::DOMDocument const *document = parser.getDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr)
        return Element();
    for (xercesc::DOMNode const *c = document->getDocumentElement()->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (c->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && local(c->getNodeName()) == "Objects")
            return elementOf(static_cast<xercesc::DOMElement const *>(c));
    ADD_FAILURE() << "no Objects element in " << answer;
    return Element();
}

}  // namespace teqtest
