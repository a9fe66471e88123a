#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"

// The structure a VAST 2 player relies on; the content of each ad stays open.
const std::vector<std::uint8_t>& vastSchemaData() {
    static const char kSchema[] = R"XSD(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:complexType name="AdContent">
    <xs:sequence>
      <xs:any minOccurs="0" maxOccurs="unbounded" processContents="lax"/>
    </xs:sequence>
    <xs:anyAttribute processContents="lax"/>
  </xs:complexType>
  <xs:element name="VAST">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Ad" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:choice>
              <xs:element name="InLine" type="AdContent"/>
              <xs:element name="Wrapper" type="AdContent"/>
            </xs:choice>
            <xs:attribute name="id" type="xs:string"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="version" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)XSD";
    static const std::vector<std::uint8_t> data(kSchema, kSchema + sizeof kSchema - 1);
    return data;
}
