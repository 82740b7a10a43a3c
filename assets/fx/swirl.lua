-- A swirl of motes around the emitter that climb along its up vector and cycle their hue with fMod.

pAge = Allocate( 1 )
pHue = Allocate( 1 )
SetNumParticles( 120 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( dLocus + f2dRadius( fRange( 4, 30 ) ) )
pHue:Init( fRange( 0, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( dUp * 30 ) )
pColor:Anim( fHsl( fVec( fMod( pHue + pAge * 0.5, 1 ), 1, 0.65, fFade( pAge, 1.2, 1.6, 0 ) ) ) )
Anim( fExpire( fLess( 1.6, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 60, seconds * 1000 ) )
end
